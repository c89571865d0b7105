#include "ui/mainwindow/MainWindowPlacement.h"

#include <algorithm>

namespace {

// Room between a first-start window and the work area's edges: clear of the docking edge
// at the top (10 pixels) with the frame's title bar included.
constexpr int kEdgeMargin = 40;

bool OnDesktop(const SavedWindowRect& saved, const QRect& desktop) {
    return saved.x > 0 && saved.y > 0 && saved.x < desktop.right() && saved.y < desktop.bottom();
}

QPoint FirstStartPosition(QSize size, const QRect& available) {
    const int x = std::max(available.left(),
                           available.left() + available.width() - kEdgeMargin - size.width());
    return {x, available.top() + kEdgeMargin};
}

}  // namespace

MainWindowPlace PlaceMainWindow(const SavedWindowRect& saved, QSize windowSize, int minimumWidth,
                                const QRect& desktop, const QRect& available) {
    if (!OnDesktop(saved, desktop)) {
        return {QRect(FirstStartPosition(windowSize, available), windowSize), false};
    }
    if (saved.width > 0 && saved.height > 0) {
        return {QRect(saved.x, saved.y, std::max(saved.width, minimumWidth), saved.height), true};
    }
    return {QRect(QPoint(saved.x, saved.y), windowSize), false};
}
