#pragma once
// Docking at the top of the screen: a window within 10 pixels of the top edge slides up
// while the cursor is elsewhere, leaving a 5-pixel strip on screen, and comes down again
// when the cursor is on it. Only where the client may place its windows (not on Wayland).
#include <QPoint>
#include <functional>

class QWidget;

class EdgeDocking {
public:
    EdgeDocking(QWidget& window, std::function<QPoint()> cursorPos);

    // A step of the window's timer.
    void Follow();
    // The window was shown by other means: it comes back below the edge.
    void Undock();
    bool Docked() const { return docked_; }

private:
    QWidget& window_;
    std::function<QPoint()> cursorPos_;
    bool docked_ = false;
};
