#pragma once
// What the contact panel's controllers are given: the session's parts they share, the
// site requests they start and the seams tests replace.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "web/ICountersObserver.h"
#include "web/MyProfile.h"
#include "web/ObserverSink.h"
#include "web/RestCalls.h"

class AppSettings;
class CAvatarManage;
class CBlockUsersManage;
class ChatActivityFeed;
class ContactList;
class IMainWnd;
class LoginFlow;
class UserStore;

// The site requests the panel starts; the REST calls and the counters poll in the
// program, recorders in tests.
struct ContactPanelSite {
    std::function<void(ObserverSinkPtr<IChatListObserver>)> chatList;
    std::function<void(const std::string& uid, int act)> setChatList;
    std::function<void(const std::string& uids, ObserverSinkPtr<IUserInfoObserver>)> userInfo;
    std::function<void(const std::string& uids, ObserverSinkPtr<IUserPresenceObserver>)>
        checkOnline;
    std::function<void(ObserverSinkPtr<IMyProfileObserver>)> myProfile;
    std::function<void(const UserSearchQuery&, ObserverSinkPtr<ISearchUsersObserver>)> search;
    std::function<void(ObserverSinkPtr<IGetCollectionListObserver>)> collection;
    std::function<void(const std::string& text, ObserverSinkPtr<ISendBlogObserver>)> editProfile;
    std::function<void(ObserverSinkPtr<ICountersObserver>)> startCounters;

    // The site's REST calls and the counters poll thread, which rebuilds blockList.
    static ContactPanelSite Rest(std::shared_ptr<CBlockUsersManage> blockList);
};

struct ContactPanelContext {
    const AppSettings* settings = nullptr;
    UserStore* store = nullptr;
    ContactList* contacts = nullptr;
    CAvatarManage* avatars = nullptr;
    LoginFlow* loginFlow = nullptr;
    IMainWnd* mainWnd = nullptr;
    ContactPanelSite site;
    // From any thread: runs work on the GUI thread later.
    std::function<void(std::function<void()>)> runOnGuiThread;
    // Milliseconds of a monotonic clock; seconds since 1970.
    std::function<std::uint64_t()> tick;
    std::function<std::int64_t()> now;
    // Opens a page in the system's browser.
    std::function<void(const std::string& url)> openUrl;
    // The presence "chat" with an empty status on the session.
    std::function<void()> sendPresence;
    // The message pipeline's posts.
    std::function<bool(const std::string& jid, bool allowed)> focusChat;
    std::function<void(const std::string& memberId)> openChat;
    // The member's own profile was read (GUI thread): the chat windows' name and sex.
    std::function<void(const MyProfile&)> ownProfileChanged;
    // Where the session's chat activity comes from; the recent chats take it while they live.
    ChatActivityFeed* chatActivity = nullptr;
};
