#include "controllers/ContactList.h"

#include <algorithm>

#include "common/Jid.h"
#include "controllers/ChatWindowRules.h"
#include "controllers/DescribeMember.h"

namespace {

constexpr int kPresenceOnline = 1;
constexpr int kPresenceUnavailable = 6;

}  // namespace

void ContactList::SetChatWindowFactory(IChatWndFactory* factory) {
    std::lock_guard lock(mutex_);
    factory_ = factory;
}

ContactList::ContactEntry* ContactList::Find(const std::string& jid) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const ContactEntry& entry) { return entry.jid == jid; });
    return found == entries_.end() ? nullptr : &*found;
}

const ContactList::ContactEntry* ContactList::Find(const std::string& jid) const {
    return const_cast<ContactList*>(this)->Find(jid);
}

void ContactList::RegisterContact(const std::string& jid, const std::string& name) {
    std::lock_guard lock(mutex_);
    if (Find(jid) == nullptr) {
        entries_.push_back(ContactEntry{jid, name, NameBeforeParenthesis(name), -1, 0, nullptr});
    }
}

void ContactList::UpdateFromUserInfo(const SiteUser& user) {
    const std::string description = DescribeMember(user);
    std::lock_guard lock(mutex_);
    ContactEntry* entry = Find(MakeJid(user.uid));
    if (entry == nullptr) {
        return;
    }
    entry->name = description;
    // A member registered by the jid alone shows the name from now on; a remark stays.
    if (entry->displayName == entry->jid) {
        entry->displayName = NameBeforeParenthesis(description);
    }
    entry->sex = user.sex;
    entry->presence = user.isOnline != 0 ? kPresenceOnline : kPresenceUnavailable;
    if (entry->chatWindow) {
        entry->chatWindow->SetDescription(description);
    }
}

void ContactList::SetPresence(const std::string& jid, int code) {
    std::lock_guard lock(mutex_);
    if (ContactEntry* entry = Find(jid)) {
        entry->presence = code;
    }
}

void ContactList::SetAllUnavailable() {
    std::lock_guard lock(mutex_);
    for (ContactEntry& entry : entries_) {
        entry.presence = kPresenceUnavailable;
    }
}

std::string ContactList::NameOf(const std::string& jid) const {
    std::lock_guard lock(mutex_);
    const ContactEntry* entry = Find(jid);
    return entry != nullptr ? entry->name : std::string();
}

std::string ContactList::DisplayNameOf(const std::string& jid) const {
    std::lock_guard lock(mutex_);
    const ContactEntry* entry = Find(jid);
    return entry != nullptr ? entry->displayName : std::string();
}

int ContactList::PresenceOf(const std::string& jid) const {
    std::lock_guard lock(mutex_);
    const ContactEntry* entry = Find(jid);
    return entry != nullptr ? entry->presence : 0;
}

bool ContactList::SetRemark(const std::string& jid, const std::string& remark) {
    std::lock_guard lock(mutex_);
    ContactEntry* entry = Find(jid);
    if (entry == nullptr) {
        return false;
    }
    entry->displayName = remark.empty() ? NameBeforeParenthesis(entry->name) : remark;
    if (entry->chatWindow) {
        entry->chatWindow->SetDisplayName(entry->displayName);
    }
    return true;
}

size_t ContactList::OpenChatWindowCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(
        entries_.begin(), entries_.end(),
        [](const ContactEntry& e) { return e.chatWindow && e.chatWindow->HasWindow(); }));
}

bool ContactList::HasOpenChatWindow(const std::string& jid) const {
    std::lock_guard lock(mutex_);
    const ContactEntry* entry = Find(jid);
    return entry != nullptr && entry->chatWindow && entry->chatWindow->HasWindow();
}

IChatWnd* ContactList::OpenChatWindow(const std::string& jid, bool allowed) {
    ChatWindowInit init;
    std::unique_ptr<IChatWnd> closed;
    IChatWndFactory* factory = nullptr;
    {
        std::lock_guard lock(mutex_);
        ContactEntry* entry = Find(jid);
        if (entry == nullptr) {
            return nullptr;
        }
        if (entry->chatWindow && entry->chatWindow->HasWindow()) {
            return entry->chatWindow.get();
        }
        closed = std::move(entry->chatWindow);
        init = ChatWindowInit{entry->jid, entry->name,     entry->displayName,
                              entry->sex, entry->presence, allowed};
        factory = factory_;
    }
    closed.reset();
    // Created outside the lock: creating a window may run the GUI thread's event handling.
    std::unique_ptr<IChatWnd> window =
        factory != nullptr ? factory->CreateChatWindow(init) : nullptr;
    if (!window) {
        return nullptr;
    }
    std::lock_guard lock(mutex_);
    ContactEntry* entry = Find(jid);
    if (entry == nullptr || entry->chatWindow) {
        // The member left the list, or got a window, while this one was made.
        IChatWnd* kept = entry != nullptr ? entry->chatWindow.get() : nullptr;
        window.release()->CloseSelf();
        return kept;
    }
    entry->chatWindow = std::move(window);
    return entry->chatWindow.get();
}

std::string ContactList::MemberIdList() const {
    std::lock_guard lock(mutex_);
    std::string ids;
    for (const ContactEntry& entry : entries_) {
        ids += (ids.empty() ? "" : ",") + UserPart(entry.jid);
    }
    return ids;
}

void ContactList::ClearContacts() {
    std::vector<ContactEntry> removed;
    {
        std::lock_guard lock(mutex_);
        removed.swap(entries_);
    }
    for (ContactEntry& entry : removed) {
        DisposeChatWindow(std::move(entry.chatWindow));
    }
}
