#include "ui/mainwindow/EdgeDocking.h"

#include <QWidget>
#include <utility>

namespace {

constexpr int kDockTrigger = 10;  // a top above this docks the window
constexpr int kDockStrip = 5;     // what stays on screen while docked

}  // namespace

EdgeDocking::EdgeDocking(QWidget& window, std::function<QPoint()> cursorPos)
    : window_(window), cursorPos_(std::move(cursorPos)) {}

void EdgeDocking::Follow() {
    const QRect frame = window_.frameGeometry();
    const bool cursorInside = frame.contains(cursorPos_());
    if (docked_ && cursorInside) {
        window_.move(frame.left(), 0);
        docked_ = false;
    } else if (!docked_ && frame.top() < kDockTrigger && !cursorInside && !window_.isMinimized()) {
        window_.move(frame.left(), kDockStrip - frame.height());
        docked_ = true;
    }
}

void EdgeDocking::Undock() {
    if (docked_) {
        window_.move(window_.frameGeometry().left(), kDockTrigger);
        docked_ = false;
    }
}
