// Where new chat windows open, against a made-up work area.
#include <gtest/gtest.h>

#include "ui/chat/ChatWindowPlacement.h"

namespace {

// A 1366 × 768 screen with a 28-pixel panel at the bottom, and a chat window's frame.
const QRect kArea(0, 0, 1366, 740);
const QSize kWindow(400, 380);

TEST(ChatWindowPlacement, CascadesFromTheLastOpenWindowAndStaysWhole) {
    const QPoint centre(483, 180);
    struct Case {
        const char* what;
        std::vector<QPoint> open;
        QPoint expected;
    };
    const std::vector<Case> cases = {
        {"first window: the middle", {}, centre},
        {"second", {centre}, centre + QPoint(24, 24)},
        {"third, or the last of three closed: its place is taken again",
         {centre, centre + QPoint(24, 24)},
         centre + QPoint(48, 48)},
        {"from the last open one, wherever the member put it", {centre, {100, 100}}, {124, 124}},
        {"right edge: back to the left", {{950, 100}}, {0, 124}},
        {"bottom edge: back to the top", {{100, 350}}, {124, 0}},
        {"both edges: the top-left corner", {{960, 350}}, {0, 0}},
        {"a window moved off the area's left", {{-300, 100}}, {0, 124}},
        {"a middle window closed: its place stays free",
         {centre, centre + QPoint(48, 48)},
         centre + QPoint(72, 72)},
        {"never on top of an open one", {{124, 124}, {100, 100}}, {148, 148}},
        {"nor on a wrapped one", {{0, 124}, {950, 100}}, {24, 148}},
    };
    for (const Case& c : cases) {
        const QPoint place = PlaceChatWindow(kArea, kWindow, c.open);
        EXPECT_EQ(place, c.expected) << c.what;
        EXPECT_TRUE(kArea.contains(QRect(place, kWindow))) << c.what;
    }
}

TEST(ChatWindowPlacement, AWorkAreaNotAtTheOriginAndTooSmallAWindow) {
    const QRect right(1280, 24, 1920, 1176);
    EXPECT_EQ(PlaceChatWindow(right, kWindow, {}), QPoint(2040, 422));
    EXPECT_EQ(PlaceChatWindow(right, kWindow, {{2900, 500}}), QPoint(1280, 524));
    // Larger than the area: its top-left corner, the title bar on screen.
    EXPECT_EQ(PlaceChatWindow(kArea, QSize(2000, 900), {}), QPoint(0, 0));
    EXPECT_EQ(PlaceChatWindow(kArea, QSize(2000, 900), {{0, 0}}), QPoint(0, 0));
}

}  // namespace
