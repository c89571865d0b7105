/*
 * Keeps the login's known members in a vector searched linearly by jid, each with a name, a
 * display name, sex and presence, all behind one mutex. Writers register members, then fill them
 * from site user records, presence codes and remarks. Readers copy a single field, or a chat
 * window's starting values, out under the lock. The description, rename and removal callbacks set
 * through SetChanges are copied while the lock is held and called after it is released, so a
 * callback may call back into the list without deadlocking on the non-recursive mutex.
 */
#include "controllers/ContactList.h"

#include <algorithm>

#include "common/Jid.h"
#include "controllers/ChatWindowRules.h"
#include "controllers/DescribeMember.h"

namespace {

// These are the presence codes the list writes itself; PresenceOf gives 0 for an unknown jid, and
// a new entry also starts at 0.
constexpr int kPresenceOnline = 1;
constexpr int kPresenceUnavailable = 6;

}  // namespace

void ContactList::SetChanges(ContactChanges changes) {
    std::lock_guard lock(mutex_);
    changes_ = std::move(changes);
}

// Linear scan by exact jid. The pointer points into entries_, so callers must hold mutex_ and must
// not keep it past a push_back or a swap of the vector.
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
        // A jid already present keeps all its fields, so a second call with another name changes
        // nothing; a new entry starts with sex -1 and presence 0.
        entries_.push_back(ContactEntry{jid, name, NameBeforeParenthesis(name), -1, 0});
    }
}

void ContactList::UpdateFromUserInfo(const SiteUser& user) {
    const std::string jid = MakeJid(user.uid);
    const std::string description = DescribeMember(user);
    decltype(changes_.described) described;
    {
        std::lock_guard lock(mutex_);
        ContactEntry* entry = Find(jid);
        if (entry == nullptr) {
            return;
        }
        entry->name = description;
        // A member registered by the jid alone shows the name from now on; a remark stays.
        if (entry->displayName == entry->jid) {
            entry->displayName = NameBeforeParenthesis(description);
        }
        entry->sex = user.sex;
        // Any nonzero isOnline counts as online.
        entry->presence = user.isOnline != 0 ? kPresenceOnline : kPresenceUnavailable;
        described = changes_.described;
    }
    if (described) {
        described(jid, description);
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

bool ContactList::Contains(const std::string& jid) const {
    std::lock_guard lock(mutex_);
    return Find(jid) != nullptr;
}

std::optional<ChatWindowInit> ContactList::ChatInit(const std::string& jid, bool allowed) const {
    std::lock_guard lock(mutex_);
    const ContactEntry* entry = Find(jid);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return ChatWindowInit{entry->jid, entry->name,     entry->displayName,
                          entry->sex, entry->presence, allowed};
}

bool ContactList::SetRemark(const std::string& jid, const std::string& remark) {
    std::string displayName;
    decltype(changes_.renamed) renamed;
    {
        std::lock_guard lock(mutex_);
        ContactEntry* entry = Find(jid);
        if (entry == nullptr) {
            return false;
        }
        // Example: with the name "Ann(F)", an empty remark gives the display name "Ann". The
        // renamed callback fires even when the text did not change.
        entry->displayName = remark.empty() ? NameBeforeParenthesis(entry->name) : remark;
        displayName = entry->displayName;
        renamed = changes_.renamed;
    }
    if (renamed) {
        renamed(jid, displayName);
    }
    return true;
}

std::string ContactList::MemberIdList() const {
    std::lock_guard lock(mutex_);
    std::string ids;
    for (const ContactEntry& entry : entries_) {
        // Joins the user part of each jid in registration order, e.g. parts 7 and 9 give "7,9"; an
        // empty list gives an empty string.
        ids += (ids.empty() ? "" : ",") + UserPart(entry.jid);
    }
    return ids;
}

void ContactList::ClearContacts() {
    std::vector<ContactEntry> removed;
    decltype(changes_.removed) tell;
    {
        std::lock_guard lock(mutex_);
        // The swap empties the list in one step under the lock; the removed jids are then reported
        // outside it, in registration order.
        removed.swap(entries_);
        tell = changes_.removed;
    }
    if (!tell) {
        return;
    }
    for (const ContactEntry& entry : removed) {
        tell(entry.jid);
    }
}
