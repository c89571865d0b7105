/*
 * Keeps one IChatWnd per jid in chats_. Each is made either by an injected IChatWndFactory or as a
 * ChatController paired with a view from views_. Open finds or makes a conversation, Deliver and
 * Focus build on it, and every close goes through CloseWhere. Contact-list changes arrive through
 * the ContactChanges callbacks that FollowContacts installs, and they reach windows under mutex_.
 * The own profile has a mutex of its own. Windows are made and disposed with mutex_ released.
 */
#include "controllers/Conversations.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "controllers/ContactList.h"
#include "controllers/windows/IChatViewFactory.h"

Conversations::Conversations(ContactList& contacts, ChatContext base)
    : contacts_(contacts), base_(std::move(base)) {
    // Controllers read the profile through this callback at the time of use, so a later
    // SetOwnProfile reaches them. The callback captures this.
    base_.ownProfile = [this] { return OwnProfile(); };
    FollowContacts();
}

Conversations::Conversations(ContactList& contacts, IChatWndFactory& make)
    : contacts_(contacts), make_(&make) {
    FollowContacts();
}

Conversations::~Conversations() {
    // Clears the callbacks, all of which capture this, so the list no longer calls into this
    // object.
    contacts_.SetChanges({});
}

void Conversations::FollowContacts() {
    ContactChanges changes;
    changes.described = [this](const std::string& jid, const std::string& description) {
        WithChat(jid, [&](IChatWnd& chat) { chat.SetDescription(description); });
    };
    changes.renamed = [this](const std::string& jid, const std::string& displayName) {
        WithChat(jid, [&](IChatWnd& chat) { chat.SetDisplayName(displayName); });
    };
    changes.removed = [this](const std::string& removed) {
        // CloseWhere takes mutex_ itself, so this callback must not run under WithChat's lock.
        CloseWhere([&](const std::string& jid, const IChatWnd&) { return jid == removed; });
    };
    contacts_.SetChanges(std::move(changes));
}

// The change is handed to the window's thread without waiting, so the lock may be held.
void Conversations::WithChat(const std::string& jid, const std::function<void(IChatWnd&)>& change) {
    std::lock_guard lock(mutex_);
    const auto found = chats_.find(jid);
    if (found != chats_.end()) {
        change(*found->second);
    }
}

std::unique_ptr<IChatWnd> Conversations::Make(const ChatWindowInit& init) {
    // A factory given to the second constructor takes precedence; otherwise the ChatController
    // route is used, which needs SetViews.
    return make_ != nullptr ? make_->CreateChatWindow(init) : MakeController(init);
}

std::unique_ptr<IChatWnd> Conversations::MakeController(const ChatWindowInit& init) {
    if (views_ == nullptr) {
        return nullptr;
    }
    // The controller must exist first because the view is made with a reference to it. If no view
    // is made, the controller is discarded.
    auto controller = std::make_unique<ChatController>(init, base_);
    std::unique_ptr<IChatView> view = views_->CreateChatView(init, *controller);
    if (!view) {
        return nullptr;
    }
    controller->Open(std::move(view));
    return controller;
}

IChatWnd* Conversations::Open(const std::string& jid, bool allowed) {
    std::unique_ptr<IChatWnd> closed;
    {
        std::lock_guard lock(mutex_);
        const auto found = chats_.find(jid);
        if (found != chats_.end()) {
            // An entry whose window was closed is not reused; it is taken out and replaced by a
            // fresh one.
            if (found->second->HasWindow()) {
                return found->second.get();
            }
            closed = std::move(found->second);
            chats_.erase(found);
        }
    }
    // Destroyed after the lock is released, like every other ended conversation.
    closed.reset();
    const ChatWindowInit init =
        contacts_.ChatInit(jid, allowed).value_or(ChatWindowInit{jid, jid, jid, -1, 0, allowed});
    // Made outside the lock: making a window may run the GUI thread's event handling.
    std::unique_ptr<IChatWnd> made = Make(init);
    if (!made) {
        return nullptr;
    }
    IChatWnd* kept = nullptr;
    {
        std::lock_guard lock(mutex_);
        // operator[] inserts an empty slot when there is none. If another thread filled the slot
        // between the two locks, that conversation is kept and made still holds the one built
        // here. When made was stored instead, the move leaves it empty.
        std::unique_ptr<IChatWnd>& slot = chats_[jid];
        if (!slot) {
            slot = std::move(made);
        }
        kept = slot.get();
    }
    // Another one was made for the member meanwhile.
    DisposeChatWindow(std::move(made));
    return kept;
}

bool Conversations::Deliver(const QueuedMessage& message) {
    // Open's default of allowed = true applies to every delivered message.
    IChatWnd* chat = Open(message.from);
    if (chat == nullptr) {
        return false;
    }
    chat->ShowReceivedMessage(message.time, message.from, message.body, false);
    chat->Present(Attention::Flash);
    return true;
}

void Conversations::Focus(const std::string& jid, bool allowed) {
    // An already open conversation comes forward even for a stranger; a new one is made only for a
    // contact.
    if (!IsOpen(jid) && !contacts_.Contains(jid)) {
        return;
    }
    if (IChatWnd* chat = Open(jid, allowed)) {
        chat->Present(Attention::Restore);
    }
}

bool Conversations::IsOpen(const std::string& jid) const {
    std::lock_guard lock(mutex_);
    const auto found = chats_.find(jid);
    // An entry whose window was closed counts as not open until ReleaseClosed removes it.
    return found != chats_.end() && found->second->HasWindow();
}

bool Conversations::IsActive(const std::string& jid) const {
    std::lock_guard lock(mutex_);
    const auto found = chats_.find(jid);
    return found != chats_.end() && found->second->IsActive();
}

size_t Conversations::OpenCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(
        chats_.begin(), chats_.end(), [](const auto& chat) { return chat.second->HasWindow(); }));
}

void Conversations::ReleaseClosed() {
    CloseWhere([](const std::string&, const IChatWnd& chat) { return !chat.HasWindow(); });
}

void Conversations::CloseStrangers() {
    CloseWhere(
        [this](const std::string& jid, const IChatWnd&) { return !contacts_.Contains(jid); });
}

void Conversations::CloseAll() {
    CloseWhere([](const std::string&, const IChatWnd&) { return true; });
}

void Conversations::CloseWhere(const Ends& ends) {
    std::vector<std::unique_ptr<IChatWnd>> ended;
    {
        std::lock_guard lock(mutex_);
        // erase returns the following iterator, which keeps the loop valid while it removes
        // entries.
        for (auto chat = chats_.begin(); chat != chats_.end();) {
            if (ends(chat->first, *chat->second)) {
                ended.push_back(std::move(chat->second));
                chat = chats_.erase(chat);
            } else {
                ++chat;
            }
        }
    }
    // Disposal runs after mutex_ is released, so a window's teardown does not hold the map's lock.
    for (std::unique_ptr<IChatWnd>& chat : ended) {
        DisposeChatWindow(std::move(chat));
    }
}

void Conversations::SetOwnProfile(const MyProfile& profile) {
    // This mutex is separate from mutex_, so reading the profile never waits on the conversation
    // map.
    std::lock_guard lock(profileMutex_);
    profile_ = profile;
}

MyProfile Conversations::OwnProfile() const {
    std::lock_guard lock(profileMutex_);
    return profile_;
}
