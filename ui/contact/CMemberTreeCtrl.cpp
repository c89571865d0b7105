/*
 * Pairs a one-column QTreeWidget of top-level items with a vector of row records, one per item,
 * holding the member's jid, description, remark, online flag and activity time. ShowState copies a
 * record's shown fields into its item (visible text, jid role, online role), and the
 * ContactRowDelegate set by the constructor paints rows only from those roles, so a changed record
 * shows only after ShowState. Records stay in insertion order, which can differ from the on-screen
 * order. SetOnline, ApplyUserInfo and RepaintRows act on every record of a jid; RemoveRow,
 * ApplyRemark and VisibleText act on the first.
 */
#include "ui/contact/CMemberTreeCtrl.h"

#include <QHeaderView>
#include <algorithm>

#include "common/Jid.h"
#include "controllers/DescribeMember.h"
#include "ui/contact/ContactRowDelegate.h"
#include "ui/controls/QtText.h"

CMemberTreeCtrl::CMemberTreeCtrl(QWidget* parent, const IAvatarPictures* pictures)
    : QTreeWidget(parent) {
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setColumnCount(1);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QTreeWidget { background: white; }"));
    // The delegate keeps a reference to *pictures, so pictures must not be null and must outlive
    // the tree.
    setItemDelegate(new ContactRowDelegate(this, *pictures));
}

void CMemberTreeCtrl::ShowState(const ContactRow& row) {
    // A remark, when set, is the visible text; the description stays in text, so clearing the
    // remark shows the description again.
    row.item->setText(0, ToQt(row.remark.empty() ? row.text : row.remark));
    row.item->setData(0, kJidRole, QString::fromStdString(row.jid));
    row.item->setData(0, kOnlineRole, row.online);
}

ContactRow& CMemberTreeCtrl::InsertRow(const std::string& jid, const std::string& text,
                                       const std::string& groupLabel, bool first) {
    auto* item = new QTreeWidgetItem();
    if (first) {
        insertTopLevelItem(0, item);
    } else {
        addTopLevelItem(item);
    }
    // The new record starts offline, without remark or activity; the returned reference points
    // into rows_ and holds only until the next insert or removal changes the vector.
    rows_.push_back(ContactRow{item, groupLabel, jid, text, false, {}, 0});
    ShowState(rows_.back());
    return rows_.back();
}

std::optional<CMemberTreeCtrl::RowState> CMemberTreeCtrl::FindRow(
    const QTreeWidgetItem* item) const {
    const auto it = std::find_if(rows_.begin(), rows_.end(),
                                 [&](const ContactRow& row) { return row.item == item; });
    if (item == nullptr || it == rows_.end()) {
        return std::nullopt;
    }
    return RowState{it->jid, it->online};
}

bool CMemberTreeCtrl::HasJid(const std::string& jid) const {
    return std::any_of(rows_.begin(), rows_.end(),
                       [&](const ContactRow& row) { return row.jid == jid; });
}

void CMemberTreeCtrl::RemoveRow(const std::string& jid) {
    const auto it = std::find_if(rows_.begin(), rows_.end(),
                                 [&](const ContactRow& row) { return row.jid == jid; });
    if (it == rows_.end()) {
        return;
    }
    // Deleting the item also takes it out of the tree; only the first record of the jid is
    // removed.
    delete it->item;
    rows_.erase(it);
    viewport()->update();
}

bool CMemberTreeCtrl::SetOnline(const std::string& jid, bool online) {
    bool previous = false;
    for (ContactRow& row : rows_) {
        if (row.jid == jid) {
            previous = row.online;
            row.online = online;
            ShowState(row);
        }
    }
    // With no row of the jid, previous stays false, the same answer as a row that was offline.
    return previous;
}

void CMemberTreeCtrl::SetAllOffline() {
    for (ContactRow& row : rows_) {
        row.online = false;
        ShowState(row);
    }
}

void CMemberTreeCtrl::ApplyUserInfo(const SiteUser& user) {
    const std::string jid = MakeJid(user.uid);
    const std::string description = DescribeMember(user);
    for (ContactRow& row : rows_) {
        if (row.jid == jid) {
            row.text = description;
            row.online = user.isOnline != 0;
            ShowState(row);
        }
    }
}

void CMemberTreeCtrl::ApplyRemark(const std::string& jid, const std::string& remark) {
    const auto it = std::find_if(rows_.begin(), rows_.end(),
                                 [&](const ContactRow& row) { return row.jid == jid; });
    if (it == rows_.end()) {
        return;
    }
    it->remark = remark;
    ShowState(*it);
}

void CMemberTreeCtrl::ClearRows() {
    // clear() deletes the items the records point to, so the records are dropped as well.
    clear();
    rows_.clear();
}

void CMemberTreeCtrl::RepaintRows(const std::string& jid) {
    for (const ContactRow& row : rows_) {
        if (row.jid == jid) {
            // Repaints only that item's area, not the whole viewport.
            update(indexFromItem(row.item));
        }
    }
}

std::string CMemberTreeCtrl::VisibleText(const std::string& jid) const {
    for (const ContactRow& row : rows_) {
        if (row.jid == jid) {
            return FromQt(row.item->text(0));
        }
    }
    return {};
}

std::string CMemberTreeCtrl::SelectedJid() const {
    const auto row = FindRow(currentItem());
    // The current item can exist while unselected, so both the record and the item's selection are
    // checked.
    return row && currentItem()->isSelected() ? row->jid : std::string();
}
