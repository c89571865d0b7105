#pragma once
// The recent chats (1004): rows loaded at login in stored order, a new chat partner at
// the top, a known one moved up by its activity time.
#include <map>

#include "ui/contact/CMemberTreeCtrl.h"

class CLastChatTreeCtrl : public CMemberTreeCtrl {
    Q_OBJECT
public:
    using CMemberTreeCtrl::CMemberTreeCtrl;

    // Replaces any row of the jid; first or last, offline, no activity.
    void AddRow(const std::string& jid, const std::string& text, bool insertFirst);
    // Replaces any row of the member with one that describes it, appended.
    void AddRow(const SiteUser& user);
    using CMemberTreeCtrl::FindRow;
    bool FindRow(const std::string& jid) const { return HasJid(jid); }
    void TouchRow(const std::string& jid, std::int64_t time);
    // Newest activity first; rows without activity keep their order below.
    void SortByActivity();
    // The jids from top to bottom.
    std::vector<std::string> JidsInOrder() const;
    // The member's messages waiting unread, shown on the member's row as a badge; a row
    // added later shows it as well.
    void SetUnread(const std::string& jid, int count);
    int Unread(const std::string& jid) const;

private:
    void ShowUnread(const ContactRow& row) const;

    std::map<std::string, int> unread_;
};
