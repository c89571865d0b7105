/*
 * Connects the login view, the IM session and the per-member shared state. Session reports reach
 * this object through reports_, and calls_ carries each one to the GUI thread. TakeResult turns a
 * result into a LoginChange via ChangeFor, which runs LogIn or LogOut before the view is told.
 * AttachView opens both paths, while EndForExit and the destructor close calls_ before letting the
 * session go.
 */
#include "controllers/LoginFlow.h"

#include <utility>

#include "controllers/ContactList.h"
#include "controllers/PendingOpenChat.h"
#include "controllers/UnreadQueue.h"
#include "controllers/windows/ILoginView.h"
#include "im/ErrorText.h"
#include "im/ILoginSession.h"
#include "web/CAvatarManage.h"
#include "web/CBlockUsersManage.h"
#include "web/SiteCounters.h"

LoginFlow::LoginFlow(LoginFlowContext context) : context_(std::move(context)) {}

LoginFlow::~LoginFlow() {
    // Closing calls_ first, then pointing the gate at no receiver, leaves the session no path into
    // this object.
    calls_.Close();
    reports_.Open(nullptr);
}

void LoginFlow::AttachView(ILoginView* view, SyncGuiCalls::Poster post) {
    view_ = view;
    calls_.Open(std::move(post));
    // Reopening the gate on this object lets reports held since an early login pass through now.
    reports_.Open(this);
}

void LoginFlow::DetachView(ILoginView* view) {
    if (view_ != view) {
        return;
    }
    view_ = nullptr;
    calls_.Close();
}

bool LoginFlow::StartLogin(const std::string& userName, const std::string& password) {
    return session_ != nullptr && session_->StartLogin(userName, &reports_, password);
}

bool LoginFlow::CancelLogin() {
    return session_ != nullptr && session_->CancelLogin();
}

void LoginFlow::Logout() {
    if (session_ == nullptr || !session_->Logout()) {
        // Without a session, or when the session refuses, the disconnect result is taken here, so
        // the shared state is still torn down.
        TakeResult(false, kConnUserDisconnected);
    }
}

void LoginFlow::EndForExit(int waitMs) {
    view_ = nullptr;
    calls_.Close();
    // A login that never met a view lets go of its report, which is dropped.
    reports_.Open(this);
    if (session_ == nullptr) {
        return;
    }
    // The session stops reporting to any UI before logging out, so the logout's result does not
    // come back through this object.
    session_->SetUi(nullptr);
    if (loggedIn_) {
        session_->Logout();
    }
    session_->WaitForLoginThread(waitMs);
}

void LoginFlow::OnLoginResult(bool succeeded, int code) {
    // Captures this; the work runs on the GUI thread via calls_.
    calls_.Call([this, succeeded, code] { TakeResult(succeeded, code); });
}

void LoginFlow::ShowLoginStatus(const std::string& text) {
    calls_.Call([this, text] {
        if (view_) {
            view_->ShowLoginStatus(text);
        }
    });
}

void LoginFlow::OnOwnProfile(const std::string& nickname) {
    calls_.Call([this, nickname] {
        if (view_) {
            view_->ShowOwnProfile(nickname);
        }
    });
}

LoginChange LoginFlow::TakeResult(bool succeeded, int code) {
    const LoginChange change = ChangeFor(succeeded);
    if (view_) {
        view_->ShowLoginResult(change, LoginOutcomeFor(succeeded, code));
    }
    return change;
}

void LoginFlow::Reset(ObserverSinkPtr<IAvatarWnd> avatarSink) {
    // Reset uses ResetAvatarCache, not StopAvatarCache as LogOut does, and installs the new sink
    // only after the cache and lists are cleared.
    context_.avatars->ResetAvatarCache();
    context_.queue->ClearQueue();
    context_.contacts->ClearContacts();
    context_.avatars->SetSink(std::move(avatarSink));
    SiteCounters::Reset();
}

LoginChange LoginFlow::ChangeFor(bool succeeded) {
    // For example, a success while logged in is a reconnect and runs LogIn again; a failure while
    // logged out changes nothing and reports Failed.
    const bool wasLoggedIn = loggedIn_;
    loggedIn_ = succeeded;
    if (succeeded) {
        LogIn();
        return wasLoggedIn ? LoginChange::Reconnected : LoginChange::LoggedIn;
    }
    if (!wasLoggedIn) {
        return LoginChange::Failed;
    }
    LogOut();
    return LoginChange::Lost;
}

std::optional<std::string> LoginFlow::TakeOpenChatRequest() {
    return std::exchange(openChatRequest_, std::nullopt);
}

void LoginFlow::LogIn() {
    // Taken before the pipeline starts, which would otherwise serve it itself.
    std::string requested;
    if (context_.pendingOpenChat->Take(requested)) {
        openChatRequest_ = requested;
    }
    if (context_.startPipeline) {
        context_.startPipeline();
    }
}

void LoginFlow::LogOut() {
    // Drops a request not yet taken, so it cannot open a chat for the next member.
    openChatRequest_.reset();
    if (context_.stopPipeline) {
        context_.stopPipeline();
    }
    // The avatar sink is detached before the cache stops.
    context_.avatars->SetSink(nullptr);
    context_.contacts->ClearContacts();
    context_.queue->ClearQueue();
    context_.avatars->StopAvatarCache();
    context_.blockList->ClearBlockList();
    SiteCounters::Reset();
}
