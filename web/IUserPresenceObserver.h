#pragma once
#include <string>

// Results of account.checkOnlineUser, called on the request's worker thread.
class IUserPresenceObserver {
public:
    virtual ~IUserPresenceObserver() = default;
    virtual void OnPresenceCheckBegin() = 0;
    virtual void OnUserOnline(const std::string& uid) = 0;
    virtual void OnPresenceCheckFinished(int code) = 0;
};
