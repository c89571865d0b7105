#pragma once
// The logged-in session and everything that lives with it: the XMPP session, the message
// pipeline, the contact list, the queue of waiting messages, the login flow, the avatar
// cache, the block list, the open-chat request that waits for a login, the chat activity
// on its way to the contact panel, and the conversations with their drafts. Made once by the
// program's start-up before any window; the windows hand in their factories (AttachWindows) and are
// handed its parts.
#include <functional>
#include <memory>
#include <string>

#include "controllers/ChatActivityFeed.h"
#include "controllers/ChatDrafts.h"
#include "controllers/ContactList.h"
#include "controllers/Conversations.h"
#include "controllers/LoginFlow.h"
#include "controllers/MessagePipeline.h"
#include "controllers/PendingOpenChat.h"
#include "controllers/UnreadQueue.h"
#include "settings/SavedPasswords.h"
#include "web/CAvatarManage.h"
#include "web/CBlockUsersManage.h"

class AppSettings;
class CIM;
class IChatAlert;
class IChatViewFactory;
class IMainWnd;
class IMessageBoxWnd;
class INoticePopupFactory;
class UserStore;

// The windows' ends of the session, handed in once the main window is there.
struct SessionWindows {
    IMainWnd* mainWnd = nullptr;
    IMessageBoxWnd* messageBox = nullptr;
    IChatViewFactory* chatViews = nullptr;
    INoticePopupFactory* notices = nullptr;
    IChatAlert* chatAlerts = nullptr;
    // The boss key has hidden the client.
    std::function<bool()> bossKeyHidden;
    // Schedules a call on the GUI thread, which hosts the message-processing loop.
    std::function<void(std::function<void()>)> runOnGuiThread;
};

class ClientSession {
public:
    // The settings and the member's store are the process's; the site's calls by default.
    ClientSession(AppSettings& settings, UserStore& store, ChatContext site = ChatContext::Site());
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    // The first instance's start, once the settings are loaded: the content filter's words,
    // the XMPP session (logging to the settings' log file when logProtocol) and the saved
    // passwords' way into (or out of) the desktop's keyring.
    void Start(bool logProtocol);
    // Null before Start (a second copy never makes one).
    CIM* Im() const { return im_.get(); }

    // The windows take their part; DetachWindows (or the destructor) undoes it before they go.
    void AttachWindows(SessionWindows windows);
    void DetachWindows();

    // The end of the program: the XMPP session stops reporting to the windows and logs a
    // logged-in member out (its login thread has a second to end), the windows close
    // (closeWindows), then what the member leaves is saved and released (settings with the
    // clean-exit mark, contacts, waiting messages, the store, the avatar cache, the
    // instance lock).
    void ReleaseOnExit(const std::function<void()>& closeWindows = {});

    AppSettings& Settings() const { return settings_; }
    UserStore& Store() const { return store_; }
    ContactList& Contacts() { return contacts_; }
    UnreadQueue& Queue() { return queue_; }
    CAvatarManage& Avatars() { return avatars_; }
    CBlockUsersManage& BlockList() { return *blockList_; }
    // The block list shared with the counters poll's threads, which may outlive a session.
    std::shared_ptr<CBlockUsersManage> SharedBlockList() { return blockList_; }
    PendingOpenChat& OpenChatRequest() { return openChatRequest_; }
    MessagePipeline& Pipeline() { return pipeline_; }
    LoginFlow& Flow() { return flow_; }
    SavedPasswords& Passwords() { return passwords_; }
    ChatActivityFeed& ChatActivity() { return chatActivity_; }
    Conversations& Chats() { return chats_; }

private:
    // The pipeline's, the chat activity's and the conversations' window ends.
    void PlaceWindows(SessionWindows windows);
    PipelineContext MakePipelineContext();
    // The site's calls with the session's parts.
    ChatContext MakeChatContext(ChatContext site);
    LoginFlowContext MakeFlowContext();

    AppSettings& settings_;
    UserStore& store_;
    ContactList contacts_;
    UnreadQueue queue_;
    CAvatarManage avatars_;
    std::shared_ptr<CBlockUsersManage> blockList_ = std::make_shared<CBlockUsersManage>();
    PendingOpenChat openChatRequest_;
    ChatActivityFeed chatActivity_;
    ChatDrafts drafts_;
    MessagePipeline pipeline_;
    Conversations chats_;
    LoginFlow flow_;
    SavedPasswords passwords_;
    std::unique_ptr<CIM> im_;
    bool attached_ = false;
};
