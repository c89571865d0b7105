#pragma once
#include "web/MyProfile.h"

// Result of account.getUsrInfo, called on the request's worker thread; null on error.
class IMyProfileObserver {
public:
    virtual ~IMyProfileObserver() = default;
    virtual void OnMyProfile(int code, const MyProfile* profile) = 0;
};
