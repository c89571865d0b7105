#pragma once
// The member's login from the client's side. It starts, cancels and ends logins on the IM
// session for the windows, listens to the session's reports, decides what each result
// means and tells the windows (ILoginView) what to show; and it changes the client's
// shared state when a member logs in and out: the message pipeline's loops, the contact
// list, the queue of waiting messages, the avatar cache, the block list and the site
// counters.
//
// The session reports on its login thread; each report runs on the GUI thread while the
// session waits, as the design's synchronous window messages do. A login started before
// any window exists keeps its reports waiting until the first view attaches.
#include <functional>
#include <optional>
#include <string>

#include "controllers/LoginOutcome.h"
#include "controllers/SyncGuiCalls.h"
#include "im/IUiWnd.h"
#include "im/UiWndGate.h"
#include "web/IAvatarWnd.h"
#include "web/ObserverSink.h"

class CAvatarManage;
class CBlockUsersManage;
class ContactList;
class ILoginSession;
class ILoginView;
class PendingOpenChat;
class UnreadQueue;

struct LoginFlowContext {
    ContactList* contacts = nullptr;
    UnreadQueue* queue = nullptr;
    CAvatarManage* avatars = nullptr;
    CBlockUsersManage* blockList = nullptr;
    PendingOpenChat* pendingOpenChat = nullptr;
    // The message pipeline: its loops start at login and end at logout; either may be
    // empty (no pipeline).
    std::function<void()> startPipeline;
    std::function<void()> stopPipeline;
};

class LoginFlow : public IUiWnd {
public:
    explicit LoginFlow(LoginFlowContext context);
    ~LoginFlow();
    LoginFlow(const LoginFlow&) = delete;
    LoginFlow& operator=(const LoginFlow&) = delete;

    // The IM session the logins go to, once the first instance has made it.
    void SetSession(ILoginSession* session) { session_ = session; }
    // GUI thread. The view shows the session's reports from now on; post carries a call to
    // the GUI thread. Once the view detaches no report reaches it and no login thread
    // waits for it; detaching a view that is not the current one does nothing.
    void AttachView(ILoginView* view, SyncGuiCalls::Poster post);
    void DetachView(ILoginView* view);

    // The windows' requests (GUI thread). StartLogin is true when a login thread started.
    bool StartLogin(const std::string& userName, const std::string& password);
    bool CancelLogin();
    // The session answers with a disconnect result; without a connection the result is
    // taken at once.
    void Logout();
    // The end of the program: no report reaches a window any more, a logged-in member is
    // logged out and the login thread has waitMs to end.
    void EndForExit(int waitMs);

    // IUiWnd: the session's reports (login thread).
    void OnLoginResult(bool succeeded, int code) override;
    void ShowLoginStatus(const std::string& text) override;
    void OnOwnProfile(const std::string& nickname) override;

    // GUI thread. A result of the session: a success starts the pipeline, the loss of a
    // login ends the member's shared state; the view is told.
    LoginChange TakeResult(bool succeeded, int code);
    bool LoggedIn() const { return loggedIn_; }
    // Logged out, also at start: a fresh avatar cache that reports to avatarSink, no
    // contacts, no waiting messages, no counters.
    void Reset(ObserverSinkPtr<IAvatarWnd> avatarSink);
    // The open-chat request that waited for this login, kept from the pipeline so the
    // contact panel serves it (as chat activity) once it is up.
    std::optional<std::string> TakeOpenChatRequest();

private:
    LoginChange ChangeFor(bool succeeded);
    void LogIn();
    // The member's shared state goes: pipeline, contacts, waiting messages, avatar cache,
    // block list and counters, so nothing of it reaches the next member's login.
    void LogOut();

    LoginFlowContext context_;
    ILoginSession* session_ = nullptr;
    ILoginView* view_ = nullptr;
    SyncGuiCalls calls_;
    // What the session is handed to report to: it holds the reports until a view is there.
    UiWndGate reports_;
    bool loggedIn_ = false;
    std::optional<std::string> openChatRequest_;
};
