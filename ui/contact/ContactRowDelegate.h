#pragma once
// Draws one member row of the contact and recent-chat trees: white ground, the selection
// fill, the avatar at (left + 8, top + 2) in colour or gray, the text in black or gray
// from left + 64, a count badge at the right end while the member's messages wait unread,
// and the separator line at the bottom.
#include <QStyledItemDelegate>

class IAvatarPictures;

class ContactRowDelegate : public QStyledItemDelegate {
public:
    ContactRowDelegate(QObject* parent, const IAvatarPictures& pictures);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const IAvatarPictures& pictures_;
};
