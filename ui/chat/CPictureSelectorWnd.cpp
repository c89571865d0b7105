/*
 * Draws and drives the picker grid over an emoticon list it only refers to, so the list must
 * outlive the widget. Pages are numbered from 1, and a cell's index in the list is the page's
 * first index plus ten times the row plus the column. Mouse moves and arrow keys both go through
 * Frame, which repaints only when the framed cell changes and posts the hover message only when
 * the index under it changes. Clicks, Enter and Space post the choice. Pictures are read from
 * their files at first paint and cached by index.
 */
#include "ui/chat/CPictureSelectorWnd.h"

#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controllers/windows/WindowMessages.h"
#include "ui/controls/QtText.h"
#include "ui/controls/WindowMessageEvent.h"

namespace {

// The grid exactly: 10 columns × 26 px + 2 = 262, and 7 rows × 26 px + 2 = 184.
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
    // Moves with no button pressed still reach mouseMoveEvent, which keeps the hover frame up to
    // date.
    setMouseTracking(true);
    // Takes focus by Tab or click, so that the arrow keys, Enter and Space reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("表情符号"));
}

bool CPictureSelectorWnd::NextPage() {
    // page_ stays between 1 and pageCount_.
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
    // The pictures start 2 px in: column 3, row 1 gives (80, 28).
    return {kPitch * column + 2, kPitch * row + 2};
}

int CPictureSelectorWnd::IndexAt(QPoint point) const {
    // Negative points are refused first, because integer division truncates toward zero and x = -5
    // would otherwise land in column 0.
    if (point.x() < 0 || point.y() < 0) {
        return -1;
    }
    // On page 1, the point (60, 30) is cell (2, 1) and index 12. The 2 px gap around a picture
    // counts as part of its cell.
    return IndexOf({point.x() / kPitch, point.y() / kPitch});
}

int CPictureSelectorWnd::IndexOf(QPoint cell) const {
    if (cell.x() < 0 || cell.y() < 0 || cell.x() >= kColumns || cell.y() >= kRows) {
        return -1;
    }
    // Page 2, cell (3, 1) gives 70 + 10 + 3 = 83.
    const int index = kPerPage * (page_ - 1) + kColumns * cell.y() + cell.x();
    return index < static_cast<int>(emoticons_.size()) ? index : -1;
}

// The picture as the grid draws it: the first frame, black transparent where the file has
// no transparency of its own.
const QPixmap& CPictureSelectorWnd::Picture(int index) {
    auto found = pictures_.find(index);
    if (found == pictures_.end()) {
        // A file that fails to load gives a null image and an empty pixmap; that pixmap is cached
        // too and the file is not read again.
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
    // Only the page's emoticons are drawn, so the last page stops at the end of the list.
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
        // The rectangle starts 1 px up and to the left of the picture; drawn with a 1 px pen, it
        // lies just outside the 24 px picture.
        painter.drawRect(QRect(origin - QPoint(1, 1), QSize(kPicture + 1, kPicture + 1)));
    }
}

void CPictureSelectorWnd::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // Over blank space the frame stays where it was.
    if (IndexAt(point) >= 0) {
        Frame({point.x() / kPitch, point.y() / kPitch});
    }
}

void CPictureSelectorWnd::mousePressEvent(QMouseEvent* event) {
    const int index = IndexAt(event->position().toPoint());
    // Only the left button chooses.
    if (event->button() == Qt::LeftButton && index >= 0) {
        WindowMessageEvent::Post(parentWidget(), UM_EMOTICON_CHOSEN, index);
    }
}

void CPictureSelectorWnd::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        const int index = IndexOf(framed_);
        // With no cell framed, nothing is chosen, but the key is consumed either way.
        if (index >= 0) {
            WindowMessageEvent::Post(parentWidget(), UM_EMOTICON_CHOSEN, index);
        }
        return;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
        Frame(Moved(key));
        return;
    }
    QWidget::keyPressEvent(event);
}

QPoint CPictureSelectorWnd::Moved(int key) const {
    // The first key only shows where the frame starts.
    if (IndexOf(framed_) < 0) {
        return {0, 0};
    }
    const QPoint step = key == Qt::Key_Left    ? QPoint(-1, 0)
                        : key == Qt::Key_Right ? QPoint(1, 0)
                        : key == Qt::Key_Up    ? QPoint(0, -1)
                                               : QPoint(0, 1);
    const QPoint next = framed_ + step;
    // A step off the page's emoticons keeps the frame in place; it never wraps to the next row or
    // page.
    return IndexOf(next) >= 0 ? next : framed_;
}

void CPictureSelectorWnd::Frame(QPoint cell) {
    const int index = IndexOf(cell);
    if (index < 0) {
        return;
    }
    // The repaint follows the cell, while the index check below also catches a page turn that puts
    // a new emoticon under the same cell.
    if (cell != framed_) {
        framed_ = cell;
        update();
    }
    if (index != lastHover_) {
        lastHover_ = index;
        WindowMessageEvent::Post(parentWidget(), UM_EMOTICON_HOVER, index);
    }
}
