/*
 * Builds the window side of a ClientSession: the message box, the chat-window factory, the notice
 * pop-ups and the contact panel with its controller. The session's parts are wired into them
 * through hook and context structs. The constructor also installs the avatar picture reader.
 * Attach hands the windows to the session with the main window. MakeContactPanel ties the panel
 * controller's life to its window. The destructor drops both connections before the session
 * detaches the windows, so no signal reaches the session after that.
 */
#include "ui/app/ClientParts.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "common/Jid.h"
#include "controllers/ClientSession.h"
#include "controllers/HistorySearchController.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "store/UserStore.h"
#include "ui/contact/AvatarImages.h"
#include "ui/contact/CSearchUsersDlg.h"
#include "ui/mainwindow/CMainDlg.h"
#include "web/SiteLinks.h"

namespace {

void PostToGuiThread(std::function<void()> work) {
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

// nameOf resolves names through the session's contacts. deliver returns false when the processor
// refuses the message, so it stays in the box. The unread count drops only when the processor took
// the message and a main window is attached.
MessageBoxHooks BoxHooks(ClientSession& session) {
    MessageBoxHooks hooks;
    hooks.nameOf = [&session](const std::string& jid) {
        return session.Contacts().DisplayNameOf(jid);
    };
    // A message the processor took is shown in its window: no longer unread.
    hooks.deliver = [&session](const QueuedMessage& message) {
        MessagePipeline& pipeline = session.Pipeline();
        if (!pipeline.Processor().PostShowMessage(message)) {
            return false;
        }
        if (IMainWnd* mainWnd = pipeline.Context().mainWnd) {
            mainWnd->RemoveUnread();
        }
        return true;
    };
    return hooks;
}

}  // namespace

ClientParts::ClientParts(ClientSession& session, ChatViewHooks chatHooks)
    : session_(session), messageBox_(BoxHooks(session)), chatViews_([&] {
          chatHooks.settings = &session.Settings();
          chatHooks.avatars = &session.Avatars();
          return chatHooks;
      }()) {
    session_.Avatars().SetPictureReader(ReadAvatarPicture, ToAvatarPicture(DefaultAvatarPicture()));
}

ClientParts::~ClientParts() {
    QObject::disconnect(unhidden_);
    QObject::disconnect(panelGone_);
    session_.DetachWindows();
}

void ClientParts::Attach(CMainDlg& window, NoticeDesktop desktop) {
    // emplace destroys any earlier pop-up owner first. The notices and chatAlerts pointers below
    // point into notices_, so they stay valid only until the next Attach.
    notices_.emplace(NoticePopupHooks::Process(), std::move(desktop));
    SessionWindows windows;
    windows.mainWnd = &window;
    windows.messageBox = &messageBox_;
    windows.chatViews = &chatViews_;
    windows.notices = &*notices_;
    windows.chatAlerts = &*notices_;
    windows.bossKeyHidden = [&window] { return window.BossKeyHidden(); };
    windows.runOnGuiThread = [](std::function<void()> call) {
        QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
    };
    session_.AttachWindows(std::move(windows));
    // The notices that waited while the boss key hid the client come out.
    unhidden_ = QObject::connect(&window, &CMainDlg::unhidden,
                                 [this] { session_.Pipeline().Processor().PostWaiting(); });
}

IContactPanel* ClientParts::MakeContactPanel(QWidget* parent, IMainWnd* mainWnd,
                                             std::function<void()> sendPresence) {
    auto* window = new CContactDlg(parent, PanelHooks());
    // The old window's destroyed connection is dropped first, so that window's destruction cannot
    // reset the controller made here.
    QObject::disconnect(panelGone_);
    // Assigning panel_ destroys any earlier controller.
    panel_ = std::make_unique<ContactPanelController>(
        PanelContext(mainWnd, std::move(sendPresence)), *window);
    window->Attach(*panel_);
    // When the window is destroyed its own part has gone already: the controllers call
    // nothing of it on their way out, and they post their answers to the application.
    panelGone_ = QObject::connect(window, &QObject::destroyed, [this] { panel_.reset(); });
    return window;
}

// The panel's controllers reach the session's parts through this context. Focus and open-chat
// requests go to the pipeline's processor. GUI work is queued on qApp.
ContactPanelContext ClientParts::PanelContext(IMainWnd* mainWnd,
                                              std::function<void()> sendPresence) {
    ContactPanelContext context;
    context.settings = &session_.Settings();
    context.store = &session_.Store();
    context.contacts = &session_.Contacts();
    context.avatars = &session_.Avatars();
    context.loginFlow = &session_.Flow();
    context.chatActivity = &session_.ChatActivity();
    context.mainWnd = mainWnd;
    context.site = ContactPanelSite::Rest(session_.SharedBlockList());
    context.runOnGuiThread = PostToGuiThread;
    context.tick = [] { return TickCount(); };
    context.now = UnixSeconds;
    context.openUrl = [](const std::string& url) { OpenSitePage(url); };
    context.sendPresence = std::move(sendPresence);
    context.ownProfileChanged = [this](const MyProfile& profile) {
        session_.Chats().SetOwnProfile(profile);
    };
    MessagePipeline& pipeline = session_.Pipeline();
    context.focusChat = [&pipeline](const std::string& jid, bool allowed) {
        return pipeline.Processor().PostFocusChat(jid, allowed);
    };
    context.openChat = [&pipeline](const std::string& memberId) {
        pipeline.RequestOpenChat(memberId);
    };
    return context;
}

ContactPanelHooks ClientParts::PanelHooks() {
    ContactPanelHooks hooks;
    hooks.settings = &session_.Settings();
    // The search dialog is modal. The hook returns true only when the member accepts it.
    hooks.editSearchCondition = [this](QWidget* parent) {
        CSearchUsersDlg dialog(parent, session_.Store().Search(),
                               session_.Settings().programFolder);
        return dialog.exec() == QDialog::Accepted;
    };
    hooks.messageBox = &messageBox_;
    hooks.pictures = &session_.Avatars();
    hooks.pluginFolder = ProgramFolder();
    return hooks;
}

void ClientParts::OpenHistorySearch(QWidget* parent) {
    // WA_DeleteOnClose deletes the dialog when it is closed, and the QPointer then reads null. The
    // next call then builds a fresh dialog; otherwise the open one is shown and raised.
    if (historySearch_ == nullptr) {
        SearchHistoryHooks hooks;
        hooks.displayName = [this](const std::string& uid) {
            // The search gives bare uids, so each one is made into a jid before the contact
            // lookup.
            return session_.Contacts().DisplayNameOf(MakeJid(uid));
        };
        hooks.ownName = [this] { return session_.Chats().OwnProfile().name; };
        historySearch_ = new CSearchHistoryDlg(
            std::make_unique<HistorySearchController>(session_.Store().Message()), std::move(hooks),
            parent);
        historySearch_->setAttribute(Qt::WA_DeleteOnClose);
    }
    historySearch_->show();
    historySearch_->raise();
    historySearch_->activateWindow();
}
