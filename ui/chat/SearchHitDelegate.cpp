/*
 * Paints the text column of search hits. The style first draws the cell without its text. The
 * delegate then fills a mark-coloured box under each start-and-length pair from kMatchesRole and
 * draws the elided text over it on one line.
 */
#include "ui/chat/SearchHitDelegate.h"

#include <QApplication>
#include <QPainter>

#include "ui/chat/SearchHitsModel.h"

const QColor SearchHitDelegate::kMarkColour(0xff, 0xd5, 0x4f);

void SearchHitDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    // The cell's background and selection as the style draws them, without the text.
    item.text.clear();
    const QStyle* style = item.widget != nullptr ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget)
                           .adjusted(2, 0, -2, 0);
    const QFontMetrics metrics(item.font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, area.width());
    const QList<int> matches = index.data(SearchHitsModel::kMatchesRole).value<QList<int>>();
    painter->save();
    painter->setClipRect(area);
    painter->setFont(item.font);
    for (qsizetype i = 0; i + 1 < matches.size(); i += 2) {
        const int start = matches[i];
        // Pairs are stored in order of start, so the first one at or past the elided text's end
        // ends the loop.
        if (start >= shown.size()) {
            break;
        }
        // The box starts after the width of the text before the match: a match at 3 starts where
        // the first three characters end.
        const int left = metrics.horizontalAdvance(shown.left(start));
        const int width = metrics.horizontalAdvance(shown.mid(start, matches[i + 1]));
        painter->fillRect(QRect(area.left() + left, area.top(), width, area.height()), kMarkColour);
    }
    // The pen follows the selection, so the text stays readable on the highlight.
    painter->setPen(item.palette.color(
        item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    painter->restore();
}
