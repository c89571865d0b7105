// Where new chat windows and history viewers open, against a made-up work area.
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

// The history viewer opens beside its owner (a chat window or the search window) and whole
// on the work area, wherever the member put the owner.
TEST(ChatWindowPlacement, BesideTheOwnerOnTheSideWhereItStaysWhole) {
    const QSize viewer(430, 380);
    struct Case {
        const char* what;
        QRect owner;
        QPoint expected;
    };
    const std::vector<Case> cases = {
        {"room on the right", {100, 100, 400, 380}, {500, 100}},
        {"the right side just fits", {536, 50, 400, 380}, {936, 50}},
        {"a pixel more: the left side", {537, 50, 400, 380}, {107, 50}},
        {"at the right edge: the left side", {900, 100, 400, 380}, {470, 100}},
        {"owner partly off the right", {1200, 100, 400, 380}, {770, 100}},
        {"owner partly off the left", {-300, 100, 400, 380}, {100, 100}},
        {"neither side: the edge with more room, right", {300, 100, 700, 380}, {936, 100}},
        {"neither side: the edge with more room, left", {380, 100, 700, 380}, {0, 100}},
        {"near the bottom: moved up", {100, 600, 400, 380}, {500, 360}},
        {"above the top: at the top", {100, -50, 400, 380}, {500, 0}},
    };
    for (const Case& c : cases) {
        const QPoint place = PlaceBesideOwner(kArea, c.owner, viewer);
        EXPECT_EQ(place, c.expected) << c.what;
        EXPECT_TRUE(kArea.contains(QRect(place, viewer))) << c.what;
    }
    const QRect right(1280, 24, 1920, 1176);
    EXPECT_EQ(PlaceBesideOwner(right, {2800, 100, 400, 380}, viewer), QPoint(2370, 100));
    EXPECT_EQ(PlaceBesideOwner(right, {1300, 1000, 400, 380}, viewer), QPoint(1700, 820));
    // Larger than the area: its top-left corner, the title bar on screen.
    EXPECT_EQ(PlaceBesideOwner(kArea, {100, 100, 400, 380}, QSize(2000, 900)), QPoint(0, 0));
}

}  // namespace
