#include "ui/controls/CHyperLink.h"

#include <QMouseEvent>

namespace {

const QColor kLinkColour(59, 178, 234);
const QColor kVisitedColour(85, 26, 139);
const QColor kHoverColour(255, 0, 0);

}  // namespace

CHyperLink::CHyperLink(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // Links show the members' own names: text, never markup.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    Paint(kLinkColour);
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        visited_ = true;
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

void CHyperLink::enterEvent(QEnterEvent* event) {
    Paint(kHoverColour);
    QLabel::enterEvent(event);
}

void CHyperLink::leaveEvent(QEvent* event) {
    Paint(visited_ ? kVisitedColour : kLinkColour);
    QLabel::leaveEvent(event);
}

void CHyperLink::Paint(const QColor& color) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    setPalette(palette);
}
