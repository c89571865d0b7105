// Where the main window opens, against made-up screens: a first start, a saved position,
// and saved positions that no longer lie on the desktop.
#include <gtest/gtest.h>

#include "ui/mainwindow/MainWindowPlacement.h"

namespace {

constexpr int kMinWidth = 282;
const QSize kTemplateSize(282, 468);
constexpr int kDockTrigger = 10;  // a window whose top is above this is docked

struct Screen {
    QRect desktop;
    QRect available;
};

// 1366 × 768 with a 28-pixel panel at the bottom; two screens side by side, the primary
// on the right with a 24-pixel panel at its top.
const Screen kLaptop{{0, 0, 1366, 768}, {0, 0, 1366, 740}};
const Screen kTwoScreens{{0, 0, 3200, 1200}, {1280, 24, 1920, 1176}};

TEST(MainWindowPlacement, WithoutAUsableSavedPositionOpensWholeOnThePrimaryWorkArea) {
    const std::vector<std::pair<SavedWindowRect, Screen>> cases = {
        {{0, 0, 0, 0}, kLaptop},               // first start
        {{0, 0, 0, 0}, kTwoScreens},           // first start, primary not at (0, 0)
        {{0, 50, 300, 500}, kLaptop},          // x at the edge
        {{50, -3, 300, 500}, kLaptop},         // y above the screen
        {{5000, 100, 300, 500}, kTwoScreens},  // right of every screen
        {{100, 900, 300, 500}, kLaptop},       // below the screen
    };
    for (const auto& [saved, screen] : cases) {
        const MainWindowPlace place =
            PlaceMainWindow(saved, kTemplateSize, kMinWidth, screen.desktop, screen.available);
        const QString where = QStringLiteral("%1,%2 on %3x%4")
                                  .arg(saved.x)
                                  .arg(saved.y)
                                  .arg(screen.desktop.width())
                                  .arg(screen.desktop.height());
        EXPECT_EQ(place.geometry.size(), kTemplateSize) << where.toStdString();
        EXPECT_FALSE(place.savedSize);
        EXPECT_TRUE(screen.available.contains(place.geometry)) << where.toStdString();
        EXPECT_GE(place.geometry.top(), kDockTrigger) << where.toStdString();
        // Near the right edge of the work area, as chat programs sit.
        EXPECT_GT(place.geometry.left(), screen.available.center().x()) << where.toStdString();
    }
}

TEST(MainWindowPlacement, ASavedPositionOnTheDesktopIsKeptItsWidthRaisedToTheMinimum) {
    const MainWindowPlace wide = PlaceMainWindow({40, 30, 300, 500}, kTemplateSize, kMinWidth,
                                                 kLaptop.desktop, kLaptop.available);
    EXPECT_EQ(wide.geometry, QRect(40, 30, 300, 500));
    EXPECT_TRUE(wide.savedSize);

    const MainWindowPlace narrow = PlaceMainWindow({40, 30, 200, 400}, kTemplateSize, kMinWidth,
                                                   kLaptop.desktop, kLaptop.available);
    EXPECT_EQ(narrow.geometry, QRect(40, 30, 282, 400));
    EXPECT_TRUE(narrow.savedSize);

    // A position on the second screen without a saved size keeps the window's own size.
    const MainWindowPlace positionOnly = PlaceMainWindow(
        {100, 200, 0, 0}, kTemplateSize, kMinWidth, kTwoScreens.desktop, kTwoScreens.available);
    EXPECT_EQ(positionOnly.geometry, QRect(QPoint(100, 200), kTemplateSize));
    EXPECT_FALSE(positionOnly.savedSize);
}

TEST(MainWindowPlacement, AWorkAreaNarrowerThanTheWindowKeepsItsLeftEdgeOnScreen) {
    const QRect small(0, 0, 240, 600);
    const MainWindowPlace place = PlaceMainWindow({}, kTemplateSize, kMinWidth, small, small);
    EXPECT_EQ(place.geometry.left(), 0);
    EXPECT_GE(place.geometry.top(), kDockTrigger);
}

}  // namespace
