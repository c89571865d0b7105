// Emoticons: loading with a real decode, the picker's pages, hover and choice messages,
// placement inside the desktop and closing when it loses activation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "controllers/windows/WindowMessages.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFile.h"
#include "ui/chat/CEmoticonDlg.h"
#include "ui/chat/CPictureSelectorWnd.h"
#include "ui/chat/LoadEmoticons.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"
#include "ui/controls/WindowMessageEvent.h"
#include "ui/tests/UiTestSupport.h"

namespace {

// Pictures and the emoticon.ini are appended directly to this folder, so it keeps its trailing
// slash.
const std::string kDistFolder = LUMORA_SOURCE_DIR "/dist/emoticon/";

// Stands in for the chat window: records the messages the picker posts to it.
class ChatWindowStandIn : public QWidget {
public:
    // Each WindowMessageEvent is recorded and consumed by returning true; every other event goes
    // on to QWidget as usual.
    bool event(QEvent* event) override {
        if (event->type() == WindowMessageEvent::Type()) {
            const auto* message = static_cast<WindowMessageEvent*>(event);
            messages.emplace_back(message->Message(), message->WParam());
            return true;
        }
        return QWidget::event(event);
    }
    // Message id and wParam pairs, kept in the order they arrived.
    std::vector<std::pair<unsigned, std::intptr_t>> messages;
};

// Codes run "/0", "/1" and so on, and the pictures cycle through the shipped e01.gif to e104.gif;
// index 104, for example, takes e01.gif again.
std::vector<EmoticonEntry> Emoticons(int count) {
    std::vector<EmoticonEntry> entries;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "e%02d.gif", i % 104 + 1);
        entries.push_back({"/" + std::to_string(i), kDistFolder + name});
    }
    return entries;
}

QPoint CellCentre(int column, int row) {
    return CPictureSelectorWnd::CellOrigin(column, row) + QPoint(12, 12);
}

// Only lines of the form code|file with a non-empty code and a picture that exists and decodes are
// kept, in file order, each with its path under the given folder.
TEST(EmoticonPickerTest, LoadingKeepsOnlyLinesWithACodeAndADecodablePicture) {
    TempFolder folder;
    QImage picture(24, 24, QImage::Format_ARGB32);
    picture.fill(Qt::yellow);
    picture.save(ToQt(folder.Path() + "a.png"));
    picture.save(ToQt(folder.Path() + "d.png"));
    WriteText(folder.Path() + "broken.png", "not a picture at all");
    // Of the six lines, only "/a" and "/d" should survive: one line has no bar, one has an empty
    // code, one names a missing file and one names a file that is not an image.
    WriteText(
        folder.Path() + "emoticon.ini",
        "/a|a.png\r\nno bar here\r\n|a.png\r\n/c|missing.png\r\n/b|broken.png\r\n/d|d.png\r\n");
    LoadEmoticons(folder.Path() + "emoticon.ini", folder.Path());
    const std::vector<EmoticonEntry>& entries = EmoticonList::Instance().Entries();
    // EmoticonList::Instance() is what LoadEmoticons fills, and later tests load into it as well.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].code, "/a");
    EXPECT_EQ(entries[1].code, "/d");
    EXPECT_EQ(entries[1].path, folder.Path() + "d.png");
}

TEST(EmoticonPickerTest, TheShippedSetLoadsWhole) {
    LoadEmoticons(kDistFolder + "emoticon.ini", kDistFolder);
    EXPECT_GE(EmoticonList::Instance().Entries().size(), 90u);
    EXPECT_EQ(EmoticonList::Instance().Entries()[0].code, FromQt(QStringLiteral("/微笑")));
}

// Cells are 10 columns by 7 rows: cell (9,6) is 6*10+9 = 69, the last one on page 1, and page 2
// starts at index 70.
TEST(EmoticonPickerTest, PagesHoldSeventyPictures) {
    struct Case {
        int count;
        int onSecondPage;
    };
    for (const Case c : {Case{70, 0}, Case{71, 1}, Case{5, -1}}) {
        ChatWindowStandIn chat;
        const std::vector<EmoticonEntry> entries = Emoticons(c.count);
        CEmoticonDlg picker(&chat, entries);
        auto* label = FindControl<QLabel>(&picker, CEmoticonDlg::kPageLabelId);
        // Exactly 70 pictures already gives a second page, and that page is empty, so IndexAt at
        // (0,0) returns -1 below.
        EXPECT_EQ(label->text(), c.count < 70 ? "1/1" : "1/2");
        FindControl<QPushButton>(&picker, CEmoticonDlg::kNextId)->click();
        FindControl<QPushButton>(&picker, CEmoticonDlg::kNextId)->click();
        // With a single page, Next has nowhere to go and Page() stays 1, since pages are counted
        // from 1; with two pages, a second Next stays on 2/2.
        if (c.onSecondPage < 0) {
            EXPECT_EQ(picker.Grid()->Page(), 1);
            continue;
        }
        EXPECT_EQ(label->text(), "2/2");
        // IndexAt counts across pages, so the first cell of page 2 holds picture 70 when 71 are
        // loaded.
        EXPECT_EQ(picker.Grid()->IndexAt(CellCentre(0, 0)), c.onSecondPage == 1 ? 70 : -1);
        EXPECT_EQ(picker.Grid()->IndexAt(CellCentre(1, 0)), -1);
        FindControl<QPushButton>(&picker, CEmoticonDlg::kPreviousId)->click();
        FindControl<QPushButton>(&picker, CEmoticonDlg::kPreviousId)->click();
        EXPECT_EQ(label->text(), "1/2");
        EXPECT_EQ(picker.Grid()->IndexAt(CellCentre(9, 6)), 69);
    }
}

// Cell (2,1) is picture 12; three moves inside that cell must post a single hover message.
TEST(EmoticonPickerTest, GridPostsOneHoverPerCellAndMovesTheFrame) {
    ChatWindowStandIn picker;  // the grid's parent receives its messages
    const std::vector<EmoticonEntry> entries = Emoticons(30);
    auto* grid = new CPictureSelectorWnd(entries, &picker);
    picker.show();
    QTest::mouseMove(grid, CellCentre(2, 1));
    QTest::mouseMove(grid, CellCentre(2, 1) + QPoint(3, 4));
    QTest::mouseMove(grid, CellCentre(2, 1) - QPoint(5, 2));
    QApplication::processEvents();
    using Messages = std::vector<std::pair<unsigned, std::intptr_t>>;
    EXPECT_EQ(picker.messages, (Messages{{UM_EMOTICON_HOVER, 12}}));
    QTest::mouseMove(grid, CellCentre(3, 1));
    // Cell (5,5) would be picture 55, which is past the 30 loaded.
    QTest::mouseMove(grid, CellCentre(5, 5));  // past the last picture: nothing
    QApplication::processEvents();
    EXPECT_EQ(picker.messages, (Messages{{UM_EMOTICON_HOVER, 12}, {UM_EMOTICON_HOVER, 13}}));
    // The frame is drawn just outside a cell's origin: red around the hovered cell (3,1) and white
    // again around (2,1), which it left. The move to an empty cell does not take the frame away.
    const QImage drawn = grid->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(CPictureSelectorWnd::CellOrigin(3, 1) - QPoint(1, 1)),
              QColor(255, 0, 0));
    EXPECT_EQ(drawn.pixelColor(CPictureSelectorWnd::CellOrigin(2, 1) - QPoint(1, 1)),
              QColor(Qt::white));
}

// With 75 pictures, page 2 holds pictures 70 to 74 in row 0; cell (4,0) is 74, and cell (5,0)
// would be 75, which does not exist.
TEST(EmoticonPickerTest, HoverPreviewsAndChoiceGoesToTheChatWindow) {
    ChatWindowStandIn chat;
    const std::vector<EmoticonEntry> entries = Emoticons(75);
    CEmoticonDlg picker(&chat, entries);
    picker.show();
    CPictureSelectorWnd* grid = picker.Grid();
    QTest::mouseMove(grid, CellCentre(2, 1));
    QApplication::processEvents();
    EXPECT_EQ(picker.PreviewFile(), ToQt(entries[12].path));
    QTest::mouseMove(grid, CellCentre(3, 1));
    QApplication::processEvents();
    EXPECT_EQ(picker.PreviewFile(), ToQt(entries[13].path));

    FindControl<QPushButton>(&picker, CEmoticonDlg::kNextId)->click();
    QTest::mouseClick(grid, Qt::LeftButton, {}, CellCentre(5, 0));  // past the last picture
    QApplication::processEvents();
    EXPECT_TRUE(chat.messages.empty());
    QTest::mouseClick(grid, Qt::LeftButton, {}, CellCentre(4, 0));
    // The choice reaches the chat window asynchronously, so the test waits for it; the picker
    // hides itself after choosing.
    ASSERT_TRUE(WaitUntil([&] { return !chat.messages.empty(); }, 1000));
    EXPECT_EQ(chat.messages.front(), std::make_pair(UM_EMOTICON_CHOSEN, std::intptr_t{74}));
    EXPECT_FALSE(picker.isVisible());
}

// The keyboard alone: the arrow keys walk the grid (the first press frames the first
// picture; a key that would leave the pictures keeps the frame), PageDown turns the page,
// Enter chooses and Escape closes.
TEST(EmoticonPickerTest, TheKeyboardWalksTheGridTurnsPagesChoosesAndCloses) {
    ChatWindowStandIn chat;
    chat.show();
    const std::vector<EmoticonEntry> entries = Emoticons(75);
    CEmoticonDlg picker(&chat, entries);
    picker.OpenAt(QPoint(10, 10), QRect(0, 0, 1024, 768));
    CPictureSelectorWnd* grid = picker.Grid();
    // Window activation and focus arrive asynchronously, so keys are sent only once the grid holds
    // focus.
    ASSERT_TRUE(WaitUntil([&] { return grid->hasFocus(); }, 2000));
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down,
                              Qt::Key_Left, Qt::Key_Up, Qt::Key_Up}) {
        QTest::keyClick(QApplication::focusWidget(), key);
    }
    QApplication::processEvents();
    // Down only framed (0,0); then (1,0), (2,0), (2,1), (1,1), (1,0), and Up stays there.
    EXPECT_EQ(picker.PreviewFile(), ToQt(entries[1].path));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    EXPECT_EQ(FindControl<QLabel>(&picker, CEmoticonDlg::kPageLabelId)->text(), "2/2");
    // On the last page only five pictures: the frame at (1,0) is picture 71.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);  // no picture below
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    const auto chosen = std::make_pair(UM_EMOTICON_CHOSEN, std::intptr_t{72});
    // Right moves the frame from 71 to 72, Down finds nothing in row 1 and keeps it there, and
    // Return must post exactly one choice, not one per key event.
    EXPECT_TRUE(WaitUntil(
        [&] { return std::count(chat.messages.begin(), chat.messages.end(), chosen) == 1; }, 1000));

    // A fresh picker is needed for Escape, because the first one hid itself after the choice.
    CEmoticonDlg again(&chat, entries);
    again.OpenAt(QPoint(10, 10), QRect(0, 0, 1024, 768));
    ASSERT_TRUE(WaitUntil([&] { return again.Grid()->hasFocus(); }, 2000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(again.isVisible());
}

// The mouse point becomes the top-left corner unless the picker would spill over an edge, in which
// case it flips to the other side of the pointer on that axis. Examples: x 900+280 > 1024 gives
// 900-280 = 620, and y 700+240 > 768 gives 700-240 = 460.
TEST(EmoticonPickerTest, OpensInsideTheDesktop) {
    const QSize size(280, 240);
    const QSize desktop(1024, 768);
    struct Case {
        QPoint mouse, expected;
    };
    for (const Case& c : {Case{{100, 100}, {100, 100}}, Case{{900, 100}, {620, 100}},
                          Case{{100, 700}, {100, 460}}, Case{{1000, 760}, {720, 520}}}) {
        EXPECT_EQ(CEmoticonDlg::PlaceFor(c.mouse, size, desktop), c.expected);
    }
}

// On losing activation the picker does not close itself; it posts UM_EMOTICON_CLOSE with wParam 0
// so the chat window can close it.
TEST(EmoticonPickerTest, LosingActivationAsksTheChatWindowToClose) {
    ChatWindowStandIn chat;
    chat.show();
    const std::vector<EmoticonEntry> entries = Emoticons(3);
    CEmoticonDlg picker(&chat, entries);
    picker.OpenAt(QPoint(10, 10), QRect(0, 0, 1024, 768));
    ASSERT_TRUE(WaitUntil([&] { return picker.isActiveWindow(); }, 2000));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return !chat.messages.empty(); }, 2000));
    EXPECT_EQ(chat.messages.front(), std::make_pair(UM_EMOTICON_CLOSE, std::intptr_t{0}));
}

TEST(EmoticonPickerTest, ScreenshotsOfBothPagesWithAHoveredCell) {
    ChatWindowStandIn chat;
    LoadEmoticons(kDistFolder + "emoticon.ini", kDistFolder);
    // Without entries, the picker takes its pictures from the list loaded just above; the shipped
    // set needs more than 70 for Next to reach page 2.
    CEmoticonDlg picker(&chat);
    picker.show();
    QTest::mouseMove(picker.Grid(), CellCentre(4, 2));
    QApplication::processEvents();
    SaveScreenshot(picker, "emoticon-picker-page1");
    FindControl<QPushButton>(&picker, CEmoticonDlg::kNextId)->click();
    QTest::mouseMove(picker.Grid(), CellCentre(1, 1));
    QApplication::processEvents();
    SaveScreenshot(picker, "emoticon-picker-page2");
    EXPECT_EQ(picker.Grid()->Page(), 2);
}

}  // namespace
