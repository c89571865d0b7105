#pragma once
#include "web/SiteUser.h"

// Results of users.getInfo, called on the request's worker thread; user is null on error.
class IUserInfoObserver {
public:
    virtual ~IUserInfoObserver() = default;
    virtual void OnUserInfo(int code, const SiteUser* user) = 0;
};
