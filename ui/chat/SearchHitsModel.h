#pragma once
// The hits of a history search as rows of three columns: the peer's name, the time and the
// part of the message around the match, all plain text (a member's text is never read as
// markup). Rows are taken in a batch at a time, one batch per turn of the event loop, so
// that a long list never holds up the window; a longer list that begins with the rows
// shown (the newest hits told first, the rest once older rows are read) only adds rows.
#include <QAbstractTableModel>
#include <QList>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/HistoryRecords.h"

class SearchHitsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kNameColumn, kDateColumn, kTextColumn, kColumnCount };
    // On the text column: the matches in its display text, as start and length pairs.
    static constexpr int kMatchesRole = Qt::UserRole + 1;
    static constexpr int kBatchRows = 100;

    // `nameOf` gives the name shown for a peer's uid.
    explicit SearchHitsModel(std::function<QString(const std::string& uid)> nameOf,
                             QObject* parent = nullptr);

    // Shows these hits (newest first) in place of the ones shown.
    void Show(std::vector<HistorySearchHit> hits);
    // The hit of a row; null for none.
    const HistorySearchHit* Hit(int row) const;
    // All the hits are rows.
    bool Filled() const { return static_cast<size_t>(rows_.size()) == hits_.size(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // Every hit is a row.
    void filled();

private:
    struct Row {
        QString name;
        QString date;
        QString excerpt;
        QList<int> matches;
        QString tip;
    };

    Row MakeRow(const HistorySearchHit& hit);
    void AddBatch();

    std::function<QString(const std::string&)> nameOf_;
    std::map<std::string, QString> names_;  // by uid: a name is looked up once a list
    std::vector<HistorySearchHit> hits_;
    QList<Row> rows_;
    QTimer batches_;
};
