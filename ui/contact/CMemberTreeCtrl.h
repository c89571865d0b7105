#pragma once
// What the contact tree and the recent-chat tree share: a list of members drawn as 56-pixel
// rows (avatar and one line of text, dimmed while offline) and the row records that map
// each item to a member's jid. All rows are top-level items. GUI thread only.
#include <QTreeWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "web/SiteUser.h"

class IAvatarPictures;

struct ContactRow {
    QTreeWidgetItem* item = nullptr;
    std::string groupLabel;  // "在线用户" or "我的购物车"; empty in the recent-chat tree
    std::string jid;
    std::string text;  // the description text, or what the row was added with
    bool online = false;
    std::string remark;             // when set, the item's visible text
    std::int64_t activityTime = 0;  // recent-chat tree: last chat activity
};

class CMemberTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 56;
    // Item data roles the row drawing reads.
    static constexpr int kJidRole = Qt::UserRole;
    static constexpr int kOnlineRole = Qt::UserRole + 1;
    // The member's unread messages, drawn as a count badge when above 0.
    static constexpr int kUnreadRole = Qt::UserRole + 2;

    struct RowState {
        std::string jid;
        bool online = false;
    };

    // The rows' avatars are drawn from pictures, which outlive the tree.
    CMemberTreeCtrl(QWidget* parent, const IAvatarPictures* pictures);

    std::optional<RowState> FindRow(const QTreeWidgetItem* item) const;
    bool HasJid(const std::string& jid) const;
    void RemoveRow(const std::string& jid);
    // The previous flag of the last row found; false when there is none.
    bool SetOnline(const std::string& jid, bool online);
    void SetAllOffline();
    void ApplyUserInfo(const SiteUser& user);
    void ApplyRemark(const std::string& jid, const std::string& remark);
    void ClearRows();
    QTreeWidgetItem* HitTest(const QPoint& point) const { return itemAt(point); }
    // Redraws the rows of the jid (its picture arrived).
    void RepaintRows(const std::string& jid);

    const std::vector<ContactRow>& Rows() const { return rows_; }
    // The visible text of the first row of the jid; empty when there is none.
    std::string VisibleText(const std::string& jid) const;
    // The selected row's jid; empty when nothing is selected.
    std::string SelectedJid() const;

protected:
    // A new item with the text, placed first or last, and its row record.
    ContactRow& InsertRow(const std::string& jid, const std::string& text,
                          const std::string& groupLabel, bool first);
    std::vector<ContactRow>& MutableRows() { return rows_; }
    static void ShowState(const ContactRow& row);

private:
    std::vector<ContactRow> rows_;
};
