/*
 * Keeps the recent-chat tree on top of the shared member rows. Adding a jid again replaces its row
 * instead of adding a second one. TouchRow stamps a row with an activity time, and SortByActivity
 * reorders the tree items by those times. A per-jid unread count is kept in unread_, apart from
 * the rows, and copied into each row's item by ShowUnread, so a row added after SetUnread still
 * shows the count.
 */
#include "ui/contact/CLastChatTreeCtrl.h"

#include <algorithm>

#include "common/Jid.h"
#include "controllers/DescribeMember.h"

void CLastChatTreeCtrl::AddRow(const std::string& jid, const std::string& text, bool insertFirst) {
    // Removing first keeps one row per jid; the new row starts offline with activity time 0.
    RemoveRow(jid);
    ShowUnread(InsertRow(jid, text, {}, insertFirst));
}

void CLastChatTreeCtrl::AddRow(const SiteUser& user) {
    const std::string jid = MakeJid(user.uid);
    RemoveRow(jid);
    ContactRow& row = InsertRow(jid, DescribeMember(user), {}, false);
    row.online = user.isOnline != 0;
    ShowState(row);
    ShowUnread(row);
}

void CLastChatTreeCtrl::TouchRow(const std::string& jid, std::int64_t time) {
    auto& rows = MutableRows();
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [&](const ContactRow& row) { return row.jid == jid; });
    if (it != rows.end()) {
        it->activityTime = time;
    }
}

void CLastChatTreeCtrl::SortByActivity() {
    std::vector<std::pair<std::int64_t, QTreeWidgetItem*>> order;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        const auto& rows = Rows();
        const auto it = std::find_if(rows.begin(), rows.end(),
                                     [&](const ContactRow& row) { return row.item == item; });
        // An item without a row record sorts with activity 0, among the rows that were never
        // touched.
        order.emplace_back(it != rows.end() ? it->activityTime : 0, item);
    }
    // Newest first and stable: times 30, 0, 50, 0 become 50, 30, 0, 0, with the two zero rows in
    // their previous order.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Taking every item out and adding it back reorders the tree without deleting any item; the
    // current item is set again afterward.
    QTreeWidgetItem* selected = currentItem();
    while (topLevelItemCount() > 0) {
        takeTopLevelItem(0);
    }
    for (const auto& entry : order) {
        addTopLevelItem(entry.second);
    }
    if (selected != nullptr) {
        setCurrentItem(selected);
    }
}

std::vector<std::string> CLastChatTreeCtrl::JidsInOrder() const {
    std::vector<std::string> jids;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        // Reads the tree's top-to-bottom order, which differs from the record order once rows were
        // inserted first or sorted.
        if (const auto row = FindRow(topLevelItem(i))) {
            jids.push_back(row->jid);
        }
    }
    return jids;
}

void CLastChatTreeCtrl::SetUnread(const std::string& jid, int count) {
    // A count of 0 or below drops the entry, so Unread then reports 0 and the badge disappears.
    if (count > 0) {
        unread_[jid] = count;
    } else {
        unread_.erase(jid);
    }
    for (const ContactRow& row : Rows()) {
        if (row.jid == jid) {
            ShowUnread(row);
        }
    }
}

int CLastChatTreeCtrl::Unread(const std::string& jid) const {
    const auto it = unread_.find(jid);
    return it != unread_.end() ? it->second : 0;
}

void CLastChatTreeCtrl::ShowUnread(const ContactRow& row) const {
    row.item->setData(0, kUnreadRole, Unread(row.jid));
}
