/*
 * Wires the process-wide objects into the client's parts: a login flow context, the message box's
 * delivery hooks, the chat window factory's hooks, and the contact panel's hooks. Construction
 * registers the chat window factory with the contact list and the pipeline context; destruction
 * withdraws it. Every pipeline-dependent hook is set only when a pipeline exists, so tests without
 * one get empty callbacks.
 */
#include "ui/ClientParts.h"

#include "controllers/ContactList.h"
#include "controllers/MessagePipeline.h"
#include "controllers/PendingOpenChat.h"
#include "controllers/UnreadQueue.h"
#include "controllers/windows/IMainWnd.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "settings/AppSettings.h"
#include "store/UserStore.h"
#include "ui/CAvatarImageLists.h"
#include "ui/CSearchUsersDlg.h"
#include "web/CAvatarManage.h"
#include "web/CBlockUsersManage.h"
#include "web/SiteLinks.h"

namespace {

// Without a pipeline the start and stop callbacks stay empty, so login runs no message loop.
LoginFlowContext FlowContext(const SharedState& shared) {
    LoginFlowContext context;
    context.contacts = shared.contacts;
    context.queue = shared.queue;
    context.avatars = shared.avatars;
    context.blockList = shared.blockList;
    context.pendingOpenChat = shared.pendingOpenChat;
    if (MessagePipeline* pipeline = shared.pipeline) {
        context.startPipeline = [pipeline] { pipeline->Login(); };
        context.stopPipeline = [pipeline] { pipeline->Logout(); };
    }
    return context;
}

MessageBoxHooks BoxHooks(const SharedState& shared) {
    MessageBoxHooks hooks;
    ContactList* contacts = shared.contacts;
    hooks.nameOf = [contacts](const std::string& jid) { return contacts->DisplayNameOf(jid); };
    if (MessagePipeline* pipeline = shared.pipeline) {
        // A message the processor took is shown in its window: no longer unread.
        hooks.deliver = [pipeline](const QueuedMessage& message) {
            // False when the pipeline did not take the message; the unread count is then left
            // unchanged.
            if (!pipeline->RequestShowMessage(message)) {
                return false;
            }
            if (IMainWnd* mainWnd = pipeline->Context().mainWnd) {
                mainWnd->RemoveUnread();
            }
            return true;
        };
    }
    return hooks;
}

// Starts from the site hooks and adds the shared objects; the main window, activity target and
// filter are filled per window by the factory from the pipeline context.
ChatWindowHooks ChatHooks(const SharedState& shared) {
    ChatWindowHooks hooks = ChatWindowFactory::SiteHooks();
    hooks.settings = shared.settings;
    hooks.blockList = shared.blockList;
    hooks.queue = shared.queue;
    hooks.store = shared.store;
    hooks.avatars = shared.avatars;
    // Hooks get a raw pointer; shared_ holds the owning shared_ptr for as long as ClientParts
    // lives.
    hooks.pictures = shared.pictures.get();
    return hooks;
}

}  // namespace

SharedState SharedState::Process() {
    SharedState shared;
    shared.settings = &AppSettings::Instance();
    shared.store = &TheUserStore();
    shared.contacts = &ContactList::Instance();
    shared.queue = &UnreadQueue::Instance();
    shared.avatars = &CAvatarManage::Instance();
    shared.pictures = CAvatarImageLists::Instance();
    shared.blockList = &CBlockUsersManage::Instance();
    shared.pendingOpenChat = &PendingOpenChat::Instance();
    shared.pipeline = &MessagePipeline::Instance();
    return shared;
}

// shared_ is declared first, so it is already built when the later members read it; they must use
// shared_, since the parameter has been moved from.
ClientParts::ClientParts(SharedState shared)
    : shared_(std::move(shared)),
      flow_(FlowContext(shared_)),
      messageBox_(BoxHooks(shared_)),
      chatWindows_(ChatHooks(shared_),
                   shared_.pipeline != nullptr ? &shared_.pipeline->Context() : nullptr) {
    // The avatar manager draws with the same image lists the chat windows are handed.
    shared_.avatars->SetImages(shared_.pictures);
    shared_.contacts->SetChatWindowFactory(&chatWindows_);
    if (shared_.pipeline != nullptr) {
        shared_.pipeline->Context().ownChatWindows = &chatWindows_;
    }
}

// Clears the factory pointers so neither the contact list nor the pipeline opens a window through
// a destroyed factory.
ClientParts::~ClientParts() {
    shared_.contacts->SetChatWindowFactory(nullptr);
    if (shared_.pipeline != nullptr) {
        shared_.pipeline->Context().ownChatWindows = nullptr;
    }
}

ContactPanelHooks ClientParts::PanelHooks(std::function<void()> sendPresence) {
    ContactPanelHooks hooks;
    ContactPanelContext& context = hooks.context;
    context.settings = shared_.settings;
    context.store = shared_.store;
    context.contacts = shared_.contacts;
    context.avatars = shared_.avatars;
    context.loginFlow = &flow_;
    context.site = ContactPanelSite::Rest();
    context.tick = [] { return TickCount(); };
    context.now = UnixSeconds;
    context.openUrl = [](const std::string& url) { OpenSitePage(url); };
    context.sendPresence = std::move(sendPresence);
    // Captures this: the panel must not call this after ClientParts is destroyed.
    context.ownProfileChanged = [this](const MyProfile& profile) {
        chatWindows_.SetOwnProfile(profile);
    };
    // Without a pipeline the panel cannot focus or open chats; both callbacks stay empty.
    if (MessagePipeline* pipeline = shared_.pipeline) {
        context.focusChat = [pipeline](const std::string& jid, bool allowed) {
            return pipeline->RequestFocusChat(jid, allowed);
        };
        context.openChat = [pipeline](const std::string& memberId) {
            pipeline->RequestOpenChat(memberId);
        };
    }
    // Runs the search-condition dialog modally; true only when the user accepts it.
    hooks.editSearchCondition = [store = shared_.store,
                                 settings = shared_.settings](QWidget* parent) {
        CSearchUsersDlg dialog(parent, store->Search(), settings->programFolder);
        return dialog.exec() == QDialog::Accepted;
    };
    hooks.messageBox = &messageBox_;
    hooks.pictures = shared_.pictures.get();
    hooks.pluginFolder = ProgramFolder();
    return hooks;
}
