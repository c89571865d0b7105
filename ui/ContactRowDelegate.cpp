/*
 * Paints each contact row of the member tree at a fixed height. It draws a white background, a
 * selection band, the avatar for rows that carry a jid, the display text in a colour set by online
 * state, and a separator at the bottom. sizeHint keeps the view's width and takes
 * CMemberTreeCtrl's row height. paint reads the jid and online roles from the tree's model. The
 * avatar cache and the picture lists are held by reference, so both must outlive the delegate.
 */
#include "ui/ContactRowDelegate.h"

#include <QPainter>

#include "ui/CAvatarImageLists.h"
#include "ui/CMemberTreeCtrl.h"

namespace {

const QColor kSelectionFill(222, 238, 255);
const QColor kOfflineText(128, 128, 128);
const QColor kSeparator(247, 243, 247);

}  // namespace

ContactRowDelegate::ContactRowDelegate(QObject* parent, const CAvatarManage& cache,
                                       const CAvatarImageLists& pictures)
    : QStyledItemDelegate(parent), cache_(cache), pictures_(pictures) {}

QSize ContactRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& /*index*/) const {
    return {option.rect.width(), CMemberTreeCtrl::kRowHeight};
}

void ContactRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const QRect rect = option.rect;
    // The pen and font set below are undone by restore, so they do not carry over into the next
    // row painted with the same painter.
    painter->save();
    painter->fillRect(rect, Qt::white);
    if (option.state & QStyle::State_Selected) {
        // The band is inset 2 px at the top and bottom, so a strip of the white fill stays between
        // neighbouring selected rows.
        painter->fillRect(rect.adjusted(0, 2, 0, -2), kSelectionFill);
    }
    const std::string jid = index.data(CMemberTreeCtrl::kJidRole).toString().toStdString();
    const bool online = index.data(CMemberTreeCtrl::kOnlineRole).toBool();
    QColor textColour = kOfflineText;
    // A row without a jid gets no avatar and keeps the grey text whatever its online role says.
    if (!jid.empty()) {
        pictures_.DrawAvatar(cache_, jid, online, *painter, rect.left() + 8, rect.top() + 2);
        textColour = online ? QColor(Qt::black) : kOfflineText;
    }
    painter->setFont(QFont(QStringLiteral("宋体"), 9));
    painter->setPen(textColour);
    // Text starts 64 px in, clear of the avatar drawn at +8. For a row spanning x 0..299 (QRect's
    // right is left + width - 1), the text box is 64 wide-offset with width 235.
    const QRect textRect(rect.left() + 64, rect.top(), rect.right() - rect.left() - 64,
                         rect.height());
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->setPen(kSeparator);
    // rect.bottom() is the last pixel row inside the row, so the separator stays within the row's
    // own area.
    painter->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    painter->restore();
}
