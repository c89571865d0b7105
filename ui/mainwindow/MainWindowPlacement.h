#pragma once
// Where the main window opens. A saved position is kept when it lies on the desktop; a
// first start (or a position that no longer fits any screen) opens the window whole on
// the primary screen's work area, near its right edge as chat programs sit, and low
// enough that the docking at the top edge does not tuck it away at once.
#include <QRect>
#include <QSize>

struct SavedWindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct MainWindowPlace {
    QRect geometry;
    // The saved size was used (its width raised to the minimum when narrower); the
    // caller stores it back so the next save keeps it.
    bool savedSize = false;
};

// saved: the settings' x, y, width, height; windowSize: the size without a saved one;
// minimumWidth: what a saved width is raised to; desktop: the whole virtual desktop;
// available: the primary screen's work area (without panels and docks).
MainWindowPlace PlaceMainWindow(const SavedWindowRect& saved, QSize windowSize, int minimumWidth,
                                const QRect& desktop, const QRect& available);
