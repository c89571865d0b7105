/*
 * Builds the chat windows: each gets a copy of the base hooks, the pipeline's main window,
 * activity target and filter as they stand at creation, and the own profile read live from the
 * factory. Where the client places windows, each new one is moved to a spot PlaceChatWindow picks
 * from the open windows' positions, and is recorded for the next placement.
 */
#include "ui/ChatWindowFactory.h"

#include <QGuiApplication>
#include <QScreen>

#include "controllers/PipelineContext.h"
#include "ui/ChatWindowPlacement.h"
#include "ui/UiContext.h"
#include "web/RestCalls.h"
#include "web/SiteCounters.h"
#include "web/SiteLinks.h"

ChatWindowFactory::ChatWindowFactory(ChatWindowHooks base, const PipelineContext* pipeline)
    : base_(std::move(base)), pipeline_(pipeline), placesWindows_(PlatformPlacesWindows()) {
    // Windows read the profile through this factory at each call, under the mutex, so
    // SetOwnProfile from any thread reaches windows already open; the factory must outlive them.
    base_.ownProfile = [this] { return OwnProfile(); };
}

std::unique_ptr<IChatWnd> ChatWindowFactory::CreateChatWindow(const ChatWindowInit& init) {
    ChatWindowHooks hooks = base_;
    // With no pipeline these three hooks keep whatever the base hooks hold.
    if (pipeline_ != nullptr) {
        hooks.mainWnd = pipeline_->mainWnd;
        hooks.chatActivity = pipeline_->chatActivity;
        hooks.filter = &pipeline_->filter;
    }
    auto window = std::make_unique<CMessageDlg>(init, std::move(hooks));
    if (placesWindows_) {
        Place(*window);
    }
    return window;
}

void ChatWindowFactory::Place(CMessageDlg& window) {
    // Deleted windows leave null QPointers; dropping them first keeps the list from growing with
    // every chat opened.
    std::erase_if(made_, [](const QPointer<CMessageDlg>& made) { return made.isNull(); });
    std::vector<QPoint> open;
    const CMessageDlg* last = nullptr;
    for (const QPointer<CMessageDlg>& made : made_) {
        // A window closed to hidden has HasWindow false and is left out, so only visible windows
        // steer the cascade; last ends as the newest open one.
        if (made->HasWindow()) {
            open.push_back(made->pos());
            last = made.data();
        }
    }
    // The new window's frame is not known before it is shown: it gets an open one's.
    QSize size = window.frameGeometry().size();
    if (last != nullptr) {
        // Adds the open window's frame margins (frame size minus client size) to the new window's
        // size.
        size += last->frameGeometry().size() - last->geometry().size();
    }
    // With no screen available the window keeps its default position but is still recorded.
    const QScreen* screen = last != nullptr ? last->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        window.move(PlaceChatWindow(screen->availableGeometry(), size, open));
    }
    made_.emplace_back(&window);
}

void ChatWindowFactory::SetOwnProfile(const MyProfile& profile) {
    std::lock_guard lock(mutex_);
    profile_ = profile;
}

MyProfile ChatWindowFactory::OwnProfile() const {
    std::lock_guard lock(mutex_);
    return profile_;
}

ChatWindowHooks ChatWindowFactory::SiteHooks() {
    ChatWindowHooks hooks;
    // Each site call is made fresh at call time, so the counters and URLs are current.
    hooks.memberLevel = [] { return SiteCounters::Current().level; };
    hooks.sendEmail = [](const std::string& uid, const std::string& text,
                         ObserverSinkPtr<ISendEmailObserver> sink) {
        RequestSendEmail(uid, text, std::move(sink));
    };
    hooks.makeRead = [](const std::string& uid) { RequestMakeRead(uid); };
    hooks.setBlack = [](const std::string& uid) { RequestSetBlack(uid); };
    hooks.openUrl = [](const std::string& url) { OpenSitePage(url); };
    hooks.profileUrl = [](const std::string& uid) { return ProfilePageUrl(uid); };
    hooks.reportUrl = [](const std::string& uid) { return ReportPageUrl(uid); };
    hooks.certificateUrl = [] { return VerificationPageUrl(); };
    return hooks;
}
