#pragma once
// The members the client knows in this login, each with its chat window. Filled by the
// contact panel, read by the chat windows and the pipeline. One lock; it is never held
// while a window is created or waited for (SetRemark's retitle is handed to the window's
// thread without waiting).
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controllers/windows/IChatWndFactory.h"
#include "web/SiteUser.h"

class ContactList {
public:
    ContactList() = default;
    ContactList(const ContactList&) = delete;
    ContactList& operator=(const ContactList&) = delete;

    // The factory of OpenChatWindow; set once by the windows before login.
    void SetChatWindowFactory(IChatWndFactory* factory);

    // Appends the member unless the jid is known.
    void RegisterContact(const std::string& jid, const std::string& name);
    // Name := the description text, sex and presence from the record; a display name that
    // is still the jid becomes the name; an open chat window gets the description.
    void UpdateFromUserInfo(const SiteUser& user);
    void SetPresence(const std::string& jid, int code);
    void SetAllUnavailable();
    // Empty when the jid is unknown.
    std::string NameOf(const std::string& jid) const;
    std::string DisplayNameOf(const std::string& jid) const;
    int PresenceOf(const std::string& jid) const;
    // Display name := remark, or the name up to its first "(" when the remark is empty;
    // an open chat window is retitled. false when the jid is unknown.
    bool SetRemark(const std::string& jid, const std::string& remark);
    // The member's live chat window, created (GUI thread) when it has none; null for an
    // unknown jid or when the window cannot be created. The list keeps the window.
    IChatWnd* OpenChatWindow(const std::string& jid, bool allowed);
    // The chat windows open now (the member may have closed some).
    size_t OpenChatWindowCount() const;
    bool HasOpenChatWindow(const std::string& jid) const;
    // User ids of every member, joined with ",".
    std::string MemberIdList() const;
    // Removes every member; their chat windows close (GUI thread).
    void ClearContacts();

private:
    struct ContactEntry {
        std::string jid;
        std::string name;
        std::string displayName;
        int sex = -1;
        int presence = 0;
        std::unique_ptr<IChatWnd> chatWindow;
    };

    ContactEntry* Find(const std::string& jid);
    const ContactEntry* Find(const std::string& jid) const;

    mutable std::mutex mutex_;
    std::vector<ContactEntry> entries_;
    IChatWndFactory* factory_ = nullptr;
};
