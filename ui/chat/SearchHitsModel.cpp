/*
 * Keeps the full hit list in hits_ and the rows built so far in rows_. Show swaps in a new list.
 * It keeps the built rows when the new list starts with the same row ids, and otherwise resets the
 * view. A zero-interval timer then calls AddBatch on each pass of the event loop, building up to
 * kBatchRows rows each time until Filled, and then emits filled. Peer names are looked up through
 * nameOf_ once per uid and kept in names_.
 */
#include "ui/chat/SearchHitsModel.h"

#include <QDateTime>
#include <QTextDocument>
#include <algorithm>

#include "ui/controls/QtText.h"

namespace {

// Hits count as the same row when their store row ids are equal; nothing else in the hit is
// compared.
bool SameRow(const HistorySearchHit& a, const HistorySearchHit& b) {
    return a.record.rowid == b.record.rowid;
}

}  // namespace

SearchHitsModel::SearchHitsModel(std::function<QString(const std::string& uid)> nameOf,
                                 QObject* parent)
    : QAbstractTableModel(parent), nameOf_(std::move(nameOf)) {
    // Interval 0: a batch is added on each pass of the event loop, between the window's other
    // events.
    batches_.setInterval(0);
    connect(&batches_, &QTimer::timeout, this, &SearchHitsModel::AddBatch);
}

void SearchHitsModel::Show(std::vector<HistorySearchHit> hits) {
    const size_t shown = static_cast<size_t>(rows_.size());
    // Example: with 250 rows shown, a new list of 400 whose first 250 row ids match keeps those
    // rows and adds 150 more. A shorter list, or one that differs within its first 250, resets the
    // view.
    const bool extends = hits.size() >= shown &&
                         std::equal(hits_.begin(), hits_.begin() + static_cast<qsizetype>(shown),
                                    hits.begin(), SameRow);
    if (!extends) {
        beginResetModel();
        rows_.clear();
        endResetModel();
    }
    // The list is replaced even when rows are kept, so rows built later come from the new hits.
    hits_ = std::move(hits);
    // A list that is already filled, such as an empty one after a reset, emits filled without
    // waiting for the timer.
    if (Filled()) {
        batches_.stop();
        emit filled();
    } else {
        batches_.start();
    }
}

const HistorySearchHit* SearchHitsModel::Hit(int row) const {
    // Only built rows can be opened; a hit still waiting for its batch gives null.
    return row >= 0 && row < rows_.size() ? &hits_[static_cast<size_t>(row)] : nullptr;
}

void SearchHitsModel::AddBatch() {
    const int first = static_cast<int>(rows_.size());
    // Example: with 250 hits and 200 rows, first is 200 and last is min(300, 250) − 1 = 249, which
    // adds 50 rows.
    const int last = std::min(first + kBatchRows, static_cast<int>(hits_.size())) - 1;
    if (last >= first) {
        beginInsertRows({}, first, last);
        for (int row = first; row <= last; ++row) {
            rows_.push_back(MakeRow(hits_[static_cast<size_t>(row)]));
        }
        endInsertRows();
    }
    if (Filled()) {
        batches_.stop();
        emit filled();
    }
}

SearchHitsModel::Row SearchHitsModel::MakeRow(const HistorySearchHit& hit) {
    Row row;
    auto name = names_.find(hit.record.uid);
    if (name == names_.end()) {
        name = names_.emplace(hit.record.uid, nameOf_(hit.record.uid)).first;
    }
    row.name = name->second;
    // Seconds since the epoch, shown in local time.
    row.date = QDateTime::fromSecsSinceEpoch(hit.record.Date)
                   .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    for (const ExcerptPart& part : hit.excerpt) {
        const QString text = ToQt(part.text);
        if (part.match) {
            // Each match becomes a start and a length in the joined excerpt. For example, parts
            // "ab", match "cd" and "e" give "abcde" with the pair 2, 2.
            row.matches << static_cast<int>(row.excerpt.size()) << static_cast<int>(text.size());
        }
        row.excerpt += text;
    }
    // A tooltip takes text that looks like markup for markup: this one is made markup that
    // shows the text as it is.
    row.tip = Qt::convertFromPlainText(ToQt(hit.text));
    return row;
}

int SearchHitsModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SearchHitsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant SearchHitsModel::data(const QModelIndex& index, int role) const {
    // Only built rows answer; an index past them gives no data.
    if (!index.isValid() || index.row() >= rows_.size()) {
        return {};
    }
    const Row& row = rows_[index.row()];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case kNameColumn:
                return row.name;
            case kDateColumn:
                return row.date;
            default:
                return row.excerpt;
        }
    }
    if (role == Qt::ToolTipRole && index.column() == kTextColumn) {
        return row.tip;
    }
    if (role == kMatchesRole && index.column() == kTextColumn) {
        return QVariant::fromValue(row.matches);
    }
    return {};
}

QVariant SearchHitsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case kNameColumn:
            return QStringLiteral("联系人");
        case kDateColumn:
            return QStringLiteral("时间");
        default:
            return QStringLiteral("内容");
    }
}
