#pragma once
// The members the client knows in this login. Filled by the contact panel, read by the
// chat windows and the pipeline. One lock, never held while the list tells of a change.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "controllers/windows/IChatWndFactory.h"
#include "web/SiteUser.h"

// What the list tells of its members' changes, on the changing thread.
struct ContactChanges {
    // UpdateFromUserInfo gave the member a description.
    std::function<void(const std::string& jid, const std::string& description)> described;
    // SetRemark gave the member a display name.
    std::function<void(const std::string& jid, const std::string& displayName)> renamed;
    // ClearContacts took the member out (GUI thread).
    std::function<void(const std::string& jid)> removed;
};

class ContactList {
public:
    ContactList() = default;
    ContactList(const ContactList&) = delete;
    ContactList& operator=(const ContactList&) = delete;

    // Set while no other thread uses the list; empty callbacks are not called.
    void SetChanges(ContactChanges changes);

    // Appends the member unless the jid is known.
    void RegisterContact(const std::string& jid, const std::string& name);
    // Name := the description text, sex and presence from the record; a display name that
    // is still the jid becomes the name.
    void UpdateFromUserInfo(const SiteUser& user);
    void SetPresence(const std::string& jid, int code);
    void SetAllUnavailable();
    bool Contains(const std::string& jid) const;
    // Empty when the jid is unknown.
    std::string NameOf(const std::string& jid) const;
    std::string DisplayNameOf(const std::string& jid) const;
    int PresenceOf(const std::string& jid) const;
    // What a conversation with the member starts with; none for an unknown jid.
    std::optional<ChatWindowInit> ChatInit(const std::string& jid, bool allowed) const;
    // Display name := remark, or the name up to its first "(" when the remark is empty.
    // false when the jid is unknown.
    bool SetRemark(const std::string& jid, const std::string& remark);
    // User ids of every member, joined with ",".
    std::string MemberIdList() const;
    // Removes every member (GUI thread).
    void ClearContacts();

private:
    struct ContactEntry {
        std::string jid;
        std::string name;
        std::string displayName;
        int sex = -1;
        int presence = 0;
    };

    ContactEntry* Find(const std::string& jid);
    const ContactEntry* Find(const std::string& jid) const;

    mutable std::mutex mutex_;
    std::vector<ContactEntry> entries_;
    ContactChanges changes_;
};
