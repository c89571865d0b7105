#include "ui/notices/CMsgBoxListBox.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// The upper half holds the text before the first "\r" in bold, the lower half the rest.
class MsgBoxLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), CMsgBoxListBox::kItemHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect rect = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(rect, selected ? option.palette.color(QPalette::Highlight)
                                         : option.palette.color(QPalette::Base));
        const QString text = index.data(Qt::DisplayRole).toString();
        const qsizetype cut = text.indexOf(QLatin1Char('\r'));
        const QString upper = cut < 0 ? text : text.left(cut);
        const QString lower = cut < 0 ? QString() : text.mid(cut + 1);
        const int middle = rect.top() + rect.height() / 2;
        QFont font(QStringLiteral("宋体"));
        font.setPixelSize(12);
        painter->setPen(Qt::black);
        font.setBold(true);
        painter->setFont(font);
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
        painter->drawText(
            QRect(rect.left() + 10, rect.top() + 3, rect.width() - 10, middle - rect.top() - 3),
            flags, upper);
        font.setBold(false);
        painter->setFont(font);
        painter->drawText(
            QRect(rect.left() + 10, middle + 3, rect.width() - 10, rect.bottom() - middle - 3),
            flags, lower);
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(Qt::gray, 1, Qt::DotLine));
            painter->drawRect(rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }
};

}  // namespace

CMsgBoxListBox::CMsgBoxListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new MsgBoxLineDelegate(this));
    setSortingEnabled(true);
    setUniformItemSizes(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::StyledPanel);
}

int CMsgBoxListBox::FindSender(std::int64_t senderId) const {
    for (int i = 0; i < count(); ++i) {
        if (SenderAt(i) == senderId) {
            return i;
        }
    }
    return -1;
}

void CMsgBoxListBox::AddLine(const QString& text, std::int64_t senderId) {
    auto* line = new QListWidgetItem(text);
    line->setData(kSenderRole, QVariant::fromValue<qlonglong>(senderId));
    addItem(line);
}

std::int64_t CMsgBoxListBox::SenderAt(int index) const {
    const QListWidgetItem* line = item(index);
    return line != nullptr ? line->data(kSenderRole).toLongLong() : -1;
}
