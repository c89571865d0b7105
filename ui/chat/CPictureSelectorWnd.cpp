#include "ui/chat/CPictureSelectorWnd.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

#include "controllers/windows/WindowMessages.h"
#include "ui/controls/QtText.h"
#include "ui/controls/WindowMessageEvent.h"

namespace {

constexpr int kWidth = 262;
constexpr int kHeight = 184;

}  // namespace

CPictureSelectorWnd::CPictureSelectorWnd(const std::vector<EmoticonEntry>& emoticons,
                                         QWidget* parent)
    : QWidget(parent),
      emoticons_(emoticons),
      pageCount_(static_cast<int>(emoticons.size()) / kPerPage + 1) {
    setObjectName(QString::number(kId));
    setGeometry(0, 0, kWidth, kHeight);
    setMouseTracking(true);
}

bool CPictureSelectorWnd::NextPage() {
    if (page_ >= pageCount_) {
        return false;
    }
    ++page_;
    update();
    return true;
}

bool CPictureSelectorWnd::PreviousPage() {
    if (page_ <= 1) {
        return false;
    }
    --page_;
    update();
    return true;
}

QPoint CPictureSelectorWnd::CellOrigin(int column, int row) {
    return {kPitch * column + 2, kPitch * row + 2};
}

int CPictureSelectorWnd::IndexAt(QPoint point) const {
    const int column = point.x() / kPitch;
    const int row = point.y() / kPitch;
    if (point.x() < 0 || point.y() < 0 || column >= kColumns || row >= kRows) {
        return -1;
    }
    const int index = kPerPage * (page_ - 1) + kColumns * row + column;
    return index < static_cast<int>(emoticons_.size()) ? index : -1;
}

// The picture as the grid draws it: the first frame, black transparent where the file has
// no transparency of its own.
const QPixmap& CPictureSelectorWnd::Picture(int index) {
    auto found = pictures_.find(index);
    if (found == pictures_.end()) {
        const QImage image = QImageReader(ToQt(emoticons_[index].path)).read();
        QPixmap picture = QPixmap::fromImage(image);
        if (!image.isNull() && !image.hasAlphaChannel()) {
            picture.setMask(picture.createMaskFromColor(Qt::black));
        }
        found = pictures_.emplace(index, picture).first;
    }
    return found->second;
}

void CPictureSelectorWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const int first = kPerPage * (page_ - 1);
    const int end = std::min(first + kPerPage, static_cast<int>(emoticons_.size()));
    for (int index = first; index < end; ++index) {
        const int cell = index - first;
        const QRect square(CellOrigin(cell % kColumns, cell / kColumns), QSize(kPicture, kPicture));
        painter.drawPixmap(square, Picture(index));
    }
    if (framed_.x() >= 0) {
        painter.setPen(QColor(255, 0, 0));
        const QPoint origin = CellOrigin(framed_.x(), framed_.y());
        painter.drawRect(QRect(origin - QPoint(1, 1), QSize(kPicture + 1, kPicture + 1)));
    }
}

void CPictureSelectorWnd::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const int index = IndexAt(point);
    if (index < 0) {
        return;
    }
    const QPoint cell(point.x() / kPitch, point.y() / kPitch);
    if (cell != framed_) {
        framed_ = cell;
        update();
    }
    if (index != lastHover_) {
        lastHover_ = index;
        WindowMessageEvent::Post(parentWidget(), UM_EMOTICON_HOVER, index);
    }
}

void CPictureSelectorWnd::mousePressEvent(QMouseEvent* event) {
    const int index = IndexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0) {
        WindowMessageEvent::Post(parentWidget(), UM_EMOTICON_CHOSEN, index);
    }
}
