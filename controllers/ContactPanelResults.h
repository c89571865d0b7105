#pragma once
// Where the answers of the contact panel's site requests, the counters poll and the
// avatar cache arrive, on their worker threads. Each call copies what it was given and
// hands it, as a closure, to the controller's handler on the GUI thread; list answers
// only while the login they were asked for still runs. The controller thus observes
// nothing itself and its handlers run on one thread only.
//
// The requests reach this object through ObserverSinks that the controller cancels at each
// login, logout and in its destructor, before this object goes.
#include <functional>
#include <string>

#include "web/IAvatarWnd.h"
#include "web/IChatListObserver.h"
#include "web/ICountersObserver.h"
#include "web/IGetCollectionListObserver.h"
#include "web/IMyProfileObserver.h"
#include "web/ISearchUsersObserver.h"
#include "web/ISendBlogObserver.h"
#include "web/IUserInfoObserver.h"
#include "web/IUserPresenceObserver.h"

class ContactPanelController;

class ContactPanelResults : public IChatListObserver,
                            public IUserInfoObserver,
                            public IUserPresenceObserver,
                            public IMyProfileObserver,
                            public ISearchUsersObserver,
                            public IGetCollectionListObserver,
                            public ISendBlogObserver,
                            public ICountersObserver,
                            public IAvatarWnd {
public:
    explicit ContactPanelResults(ContactPanelController& controller) : controller_(controller) {}

    void OnChatListItem(const SiteUser* user) override;
    void OnChatListFinished(int code) override;
    void OnUserInfo(int code, const SiteUser* user) override;
    void OnPresenceCheckBegin() override;
    void OnUserOnline(const std::string& uid) override;
    void OnPresenceCheckFinished(int) override {}
    void OnMyProfile(int code, const MyProfile* profile) override;
    void OnSearchUser(const std::string& uid) override;
    void OnSearchFinished(int code) override;
    void OnCollectionItem(const std::string& uid) override;
    void OnCollectionFinished(int code) override;
    void OnBlogSent(int code) override;
    void OnCountersChanged() override;
    void OnAvatarReady(const std::string& jid, int colourIndex) override;

private:
    // The handler with copies of the arguments, to be run on the GUI thread.
    template <class... Params, class... Args>
    std::function<void()> Call(void (ContactPanelController::*handler)(Params...), Args... args) {
        return [controller = &controller_, handler, args...] { (controller->*handler)(args...); };
    }

    ContactPanelController& controller_;
};
