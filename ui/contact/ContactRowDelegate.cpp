/*
 * Paints each row itself from the item data roles that CMemberTreeCtrl::ShowState and the
 * recent-chat tree set, and gives every row the fixed height kRowHeight. The badge is drawn before
 * the text so that its width can be taken off the text area and the text never runs under it. The
 * painter's state is saved and restored around each row.
 */
#include "ui/contact/ContactRowDelegate.h"

#include <QPainter>
#include <algorithm>

#include "ui/contact/AvatarImages.h"
#include "ui/contact/CMemberTreeCtrl.h"

namespace {

const QColor kSelectionFill(222, 238, 255);
const QColor kOfflineText(128, 128, 128);
const QColor kSeparator(247, 243, 247);
const QColor kBadgeFill(233, 72, 120);  // the program icon's pink
constexpr int kBadgeHeight = 16;
constexpr int kBadgeMargin = 8;

// A count of unread messages at the right end of the row; what it takes of the row's width.
int DrawBadge(QPainter& painter, const QRect& row, int count) {
    if (count <= 0) {
        return 0;
    }
    // Counts above 99 are shown as "99+".
    const QString text = count > 99 ? QStringLiteral("99+") : QString::number(count);
    QFont font(QStringLiteral("宋体"), 8);
    font.setBold(true);
    painter.setFont(font);
    // The badge is at least as wide as it is tall; a longer text gets half the height as padding,
    // e.g. a text 20 pixels wide makes a badge 28 pixels wide.
    const int width =
        std::max(kBadgeHeight, painter.fontMetrics().horizontalAdvance(text) + kBadgeHeight / 2);
    // Right-aligned 8 pixels inside the row's right edge and centred vertically: in a 56-pixel row
    // its top lies 20 pixels below the row's top.
    const QRect badge(row.right() - kBadgeMargin - width + 1,
                      row.top() + (row.height() - kBadgeHeight) / 2, width, kBadgeHeight);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBadgeFill);
    painter.drawRoundedRect(badge, kBadgeHeight / 2.0, kBadgeHeight / 2.0);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);
    // The margin is counted too, so the text stops 8 pixels before the badge.
    return width + kBadgeMargin;
}

}  // namespace

ContactRowDelegate::ContactRowDelegate(QObject* parent, const IAvatarPictures& pictures)
    : QStyledItemDelegate(parent), pictures_(pictures) {}

QSize ContactRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& /*index*/) const {
    return {option.rect.width(), CMemberTreeCtrl::kRowHeight};
}

void ContactRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const QRect rect = option.rect;
    painter->save();
    painter->fillRect(rect, Qt::white);
    // The selection fill leaves 2 pixels of white at top and bottom.
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(rect.adjusted(0, 2, 0, -2), kSelectionFill);
    }
    const std::string jid = index.data(CMemberTreeCtrl::kJidRole).toString().toStdString();
    const bool online = index.data(CMemberTreeCtrl::kOnlineRole).toBool();
    QColor textColour = kOfflineText;
    // A row without a jid gets no avatar, and its text stays gray.
    if (!jid.empty()) {
        DrawAvatar(pictures_, jid, online, *painter, rect.left() + 8, rect.top() + 2);
        textColour = online ? QColor(Qt::black) : kOfflineText;
    }
    const int badge = DrawBadge(*painter, rect, index.data(CMemberTreeCtrl::kUnreadRole).toInt());
    painter->setFont(QFont(QStringLiteral("宋体"), 9));
    painter->setPen(textColour);
    // For a row from x 0 to 299 with a 24-pixel badge share, the text gets 299 - 64 - 24 = 211
    // pixels.
    const QRect textRect(rect.left() + 64, rect.top(), rect.right() - rect.left() - 64 - badge,
                         rect.height());
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->setPen(kSeparator);
    painter->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    painter->restore();
}
