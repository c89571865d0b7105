#pragma once
// Draws the part of a message a search hit shows: plain text on one line, each match on the
// mark's background, cut with "…" where the column ends. Never markup: the text is a
// member's.
#include <QStyledItemDelegate>

class SearchHitDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static const QColor kMarkColour;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
