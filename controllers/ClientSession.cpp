/*
 * Wires the session's parts together through context structs of pointers and callbacks, built in
 * the order the members are declared: pipeline, then conversations, then login flow. Start makes
 * the XMPP client once the settings are loaded. AttachWindows and DetachWindows hand the window
 * ends in and take them out again. ReleaseOnExit tears down in a fixed order: login thread,
 * windows, calls still running, settings, keyring, then the member's data.
 */
#include "controllers/ClientSession.h"

#include <chrono>

#include "controllers/ClientLoginStepsFor.h"
#include "controllers/SingleInstance.h"
#include "im/CIM.h"
#include "platform/Clock.h"
#include "settings/AppSettings.h"
#include "settings/SettingsFile.h"
#include "store/UserStore.h"
#include "web/RestCall.h"
#include "web/RestCalls.h"

namespace {

// How long the exit waits for the login thread to end.
constexpr int kLoginThreadWaitMs = 1000;

}  // namespace

// MakeChatContext reads pipeline_'s filter, so pipeline_ must stay declared before chats_.
ClientSession::ClientSession(AppSettings& settings, UserStore& store, ChatContext site)
    : settings_(settings),
      store_(store),
      pipeline_(MakePipelineContext()),
      chats_(contacts_, MakeChatContext(std::move(site))),
      flow_(MakeFlowContext()) {
    // chats_ is built after pipeline_, so the pipeline's pointer to it can only be set here.
    pipeline_.Context().conversations = &chats_;
}

ClientSession::~ClientSession() {
    // If AttachWindows never ran, DetachWindows returns at once.
    DetachWindows();
}

PipelineContext ClientSession::MakePipelineContext() {
    PipelineContext context;
    context.queue = &queue_;
    context.settings = &settings_;
    // Each context holds the raw block-list pointer while blockList_ keeps the object alive.
    context.blockList = blockList_.get();
    context.notes = &store_.Notes();
    context.contacts = &contacts_;
    context.openChatRequest = &openChatRequest_;
    context.chatActivity = &chatActivity_;
    context.fetchMail = RequestMail;
    context.makeRead = RequestMakeRead;
    context.now = UnixSeconds;
    return context;
}

ChatContext ClientSession::MakeChatContext(ChatContext site) {
    ChatContext context = std::move(site);
    context.settings = &settings_;
    context.blockList = blockList_.get();
    context.queue = &queue_;
    context.store = &store_;
    context.filter = &pipeline_.Context().filter;
    context.drafts = &drafts_;
    // These callbacks capture this, so they stay valid only while the session lives.
    context.makeRead = [this](const std::string& uid) { pipeline_.RequestMarkRead(uid); };
    context.windowClosed = [this] { pipeline_.Processor().PostReleaseClosed(); };
    context.chatActivity = [this](const std::string& jid) { chatActivity_.PostChatActivity(jid); };
    return context;
}

LoginFlowContext ClientSession::MakeFlowContext() {
    LoginFlowContext context;
    context.contacts = &contacts_;
    context.queue = &queue_;
    context.avatars = &avatars_;
    context.blockList = blockList_.get();
    context.pendingOpenChat = &openChatRequest_;
    context.startPipeline = [this] { pipeline_.Login(); };
    // Drafts are the login's: the next member never finds them.
    context.stopPipeline = [this] {
        pipeline_.Logout();
        drafts_.Clear();
    };
    return context;
}

void ClientSession::Start(bool logProtocol) {
    pipeline_.Context().filter.LoadFilterList(settings_.filterFile);
    // Without logProtocol an empty log path is passed.
    im_ = std::make_unique<CIM>(ClientLoginStepsFor(settings_),
                                logProtocol ? settings_.logFile : std::string());
    flow_.SetSession(im_.get());
    passwords_.Start(settings_);
}

void ClientSession::AttachWindows(SessionWindows windows) {
    PlaceWindows(std::move(windows));
    // im_ is null before Start, and then no intake is set here.
    if (im_) {
        im_->SetMessageIntake(&pipeline_.Intake());
    }
    attached_ = true;
}

// The loops stop before the windows they call go.
void ClientSession::DetachWindows() {
    if (!attached_) {
        return;
    }
    // Cleared first, so a second call, such as the destructor after an explicit detach, does
    // nothing.
    attached_ = false;
    if (im_) {
        im_->SetMessageIntake(nullptr);
    }
    pipeline_.Logout();
    contacts_.ClearContacts();
    // An empty SessionWindows nulls every window pointer and callback in the contexts.
    PlaceWindows({});
}

void ClientSession::PlaceWindows(SessionWindows windows) {
    PipelineContext& context = pipeline_.Context();
    context.runOnGuiThread = windows.runOnGuiThread;
    context.mainWnd = windows.mainWnd;
    context.messageBox = windows.messageBox;
    context.notices = windows.notices;
    context.chatAlerts = windows.chatAlerts;
    context.bossKeyHidden = std::move(windows.bossKeyHidden);
    // runOnGuiThread is copied into the pipeline context above before it is moved here, so both
    // get it.
    chatActivity_.SetGuiPoster(std::move(windows.runOnGuiThread));
    chats_.SetViews(windows.chatViews);
}

void ClientSession::ReleaseOnExit(const std::function<void()>& closeWindows) {
    // The login thread gets at most kLoginThreadWaitMs to end before the windows close.
    flow_.EndForExit(kLoginThreadWaitMs);
    if (closeWindows) {
        closeWindows();
    }
    // Calls still on their way read the settings and the store released below; a call that
    // hangs longer is left behind rather than holding up the exit.
    RestCall::WaitUntilIdle(std::chrono::seconds(2));
    SaveSettings(settings_, true, &passwords_);
    // A keyring that hangs keeps the password's change in the file, not the program alive.
    passwords_.Flush(std::chrono::seconds(2));
    // The member's data is released only after the settings and keyring are written; the instance
    // lock goes last.
    contacts_.ClearContacts();
    queue_.ClearQueue();
    store_.Close();
    avatars_.StopAvatarCache();
    CloseInstanceMutex();
}
