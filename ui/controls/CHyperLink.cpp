/*
 * Makes a label act as a link. Its text colour follows its state through Paint, which sets the
 * palette's WindowText: the link colour at first, the hover colour while the mouse is over it, and
 * on leaving the visited or the link colour as visited_ says. A left-button release inside the
 * label, Return, Enter or Space, or the accessible press action (through Activate) marks it
 * visited and emits clicked. While it has focus, paintEvent draws the style's focus frame over the
 * label's own drawing.
 */
#include "ui/controls/CHyperLink.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include "ui/controls/HyperLinkAccessible.h"

namespace {

const QColor kLinkColour(59, 178, 234);
const QColor kVisitedColour(85, 26, 139);
const QColor kHoverColour(255, 0, 0);

}  // namespace

CHyperLink::CHyperLink(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // Registers the accessibility factory, so Qt describes this widget as a pressable link rather
    // than plain label text.
    HyperLinkAccessible::Install();
    // Links show the members' own names: text, never markup.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    // Without focus from Tab or a click, keyPressEvent never receives Return, Enter or Space.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    Paint(kLinkColour);
}

void CHyperLink::Activate() {
    visited_ = true;
    Paint(kVisitedColour);
    emit clicked();
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
    // The release counts only inside the label, so pressing and then dragging off it follows
    // nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        visited_ = true;
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

void CHyperLink::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        Activate();
        // The key is consumed here and never reaches QLabel.
        return;
    }
    QLabel::keyPressEvent(event);
}

void CHyperLink::enterEvent(QEnterEvent* event) {
    Paint(kHoverColour);
    QLabel::enterEvent(event);
}

void CHyperLink::leaveEvent(QEvent* event) {
    // Leaving shows the visited colour only after a click or Activate.
    Paint(visited_ ? kVisitedColour : kLinkColour);
    QLabel::leaveEvent(event);
}

void CHyperLink::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    // The focus frame is drawn only in paintEvent, so a repaint adds or removes it.
    update();
}

void CHyperLink::focusOutEvent(QFocusEvent* event) {
    QLabel::focusOutEvent(event);
    update();
}

void CHyperLink::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (hasFocus()) {
        QStylePainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }
}

void CHyperLink::Paint(const QColor& color) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    setPalette(palette);
}
