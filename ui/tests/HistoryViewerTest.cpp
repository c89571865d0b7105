// The history viewer over a real message store: the newest page first, paging, the page
// edit, deleting a record, the two context menus and the "清空" question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QTextFrame>

#include "chat/MessageTime.h"
#include "controllers/HistoryController.h"
#include "store/UserStore.h"
#include "tests/support/TempFolder.h"
#include "ui/chat/CHisMsgDlg.h"
#include "ui/chat/LoadEmoticons.h"
#include "ui/controls/CHtmlCtrlEx.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"
#include "ui/tests/DisplayedText.h"
#include "ui/tests/LargerText.h"
#include "ui/tests/MarkupShown.h"
#include "ui/tests/UiTestSupport.h"

namespace {

// Base time in epoch seconds; each seeded row lies a whole number of minutes after it.
constexpr std::int64_t kFirstDate = 1'790'000'000;  // 2026

// Opens the store for member 10001 and fills one conversation with peer 20002: received records
// 1..received one minute apart, then sent replies in the minutes after them, so the sent rows are
// always the newest.
struct HistoryBed {
    // received: ids 1..received; then sent rows after them.
    explicit HistoryBed(int received, int sent = 0) {
        store.Open("10001");
        for (int i = 1; i <= received; ++i) {
            store.Message().AddReceived(
                {i, kFirstDate + i * 60, "20002", FromQt(QStringLiteral("消息 %1").arg(i))});
        }
        for (int i = 1; i <= sent; ++i) {
            // Sent rows carry no id of their own and all share one text, so a search for its words
            // finds each of them.
            store.Message().AddSent({kFirstDate + (received + i) * 60, "20002",
                                     FromQt(QStringLiteral("回复 /微笑 好的"))});
        }
    }
    // Builds and shows the viewer with hooks that never block: message boxes and menus are
    // answered from the bed's fields, and the clock reads now. The owner rectangle decides where
    // the dialog is placed.
    std::unique_ptr<CHisMsgDlg> Open(QRect owner = QRect(100, 50, 400, 500),
                                     QWidget* parent = nullptr) {
        HistoryViewerHooks hooks;
        // Records what each message box shows, then answers with answer; other dialogs get the
        // same answer without being recorded.
        hooks.runModal = [this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                asked.push_back(DisplayedText(box->textFormat(), box->text()));
            }
            return answer;
        };
        // Records every menu's entry texts and returns the last entry whose text equals choose, or
        // null when none matches.
        hooks.runMenu = [this](QMenu& menu, QPoint) -> QAction* {
            menus.emplace_back();
            QAction* chosen = nullptr;
            for (QAction* action : menu.actions()) {
                menus.back().push_back(action->text());
                chosen = action->text() == choose ? action : chosen;
            }
            return chosen;
        };
        hooks.view = {{}, LUMORA_SOURCE_DIR "/dist/emoticon/"};
        hooks.now = [this] { return now; };
        auto dialog = std::make_unique<CHisMsgDlg>(
            FromQt(peerName), FromQt(QStringLiteral("我")),
            std::make_unique<HistoryController>(store.Message(), "20002"), owner, hooks, parent);
        dialog->show();
        // Lets the show and the first layout finish before a test reads the view.
        QApplication::processEvents();
        return dialog;
    }

    TempFolder folder;
    UserStore store{folder.Path()};
    int answer = QMessageBox::No;
    QString choose;
    std::vector<QStringList> menus;
    QString peerName = QStringLiteral("小红(24岁)");
    // One hour after the base time, so every row the tests seed lies before it unless a test moves
    // the clock.
    std::int64_t now = kFirstDate + 3600;
    QStringList asked;  // what each message box showed of its text
};

// Each record is a child frame of the root frame, and it carries its record id as a property; a
// frame without the property reads as 0.
std::vector<int> ShownRecords(const CHisMsgDlg& dialog) {
    std::vector<int> ids;
    for (QTextFrame* frame : dialog.View()->document()->rootFrame()->childFrames()) {
        ids.push_back(frame->frameFormat().property(CHtmlCtrlEx::kIdProperty).toInt());
    }
    return ids;
}

// The page edit's text and the page-count label, for instance 3 and /3 with 25 records.
std::pair<QString, QString> Labels(const CHisMsgDlg& dialog) {
    return {FindControl<QLineEdit>(&dialog, CHisMsgDlg::kPageEditId)->text(),
            FindControl<QLabel>(&dialog, CHisMsgDlg::kPageCountId)->text()};
}

void Click(CHisMsgDlg& dialog, int id) {
    FindControl<QPushButton>(&dialog, id)->click();
}

// The viewport point over the text of the record's body.
QPoint OverRecordText(const CHisMsgDlg& dialog, const QString& text) {
    // Stepping one character into the match and two pixels right of its cursor puts the point over
    // the record's body text rather than on its edge.
    QTextCursor cursor = dialog.View()->document()->find(text);
    cursor.setPosition(cursor.selectionStart() + 1);
    const QRect rect = dialog.View()->cursorRect(cursor);
    return {rect.left() + 2, rect.center().y()};
}

// 25 records at 10 a page make pages 1-10, 11-20 and 21-25, counted from the oldest. The viewer
// opens on page 3, and Next there stays put. Previous on page 1 also stays put, with a full page
// of 10 shown.
TEST(HistoryViewerTest, OpensOnTheNewestPageAndPagesWithinBounds) {
    HistoryBed bed(25);
    auto dialog = bed.Open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("与 小红(20002) 的消息记录"));
    EXPECT_EQ(ShownRecords(*dialog), (std::vector<int>{21, 22, 23, 24, 25}));
    EXPECT_EQ(Labels(*dialog), std::make_pair(QString("3"), QString("/3")));
    Click(*dialog, CHisMsgDlg::kNextId);
    EXPECT_EQ(dialog->CurrentPage(), 3);
    EXPECT_EQ(ShownRecords(*dialog).size(), 5u);
    Click(*dialog, CHisMsgDlg::kPreviousId);
    Click(*dialog, CHisMsgDlg::kPreviousId);
    EXPECT_EQ(dialog->CurrentPage(), 1);
    EXPECT_EQ(ShownRecords(*dialog).front(), 1);
    EXPECT_EQ(Labels(*dialog), std::make_pair(QString("1"), QString("/3")));
    Click(*dialog, CHisMsgDlg::kPreviousId);
    EXPECT_EQ(dialog->CurrentPage(), 1);
    EXPECT_EQ(ShownRecords(*dialog).size(), 10u);
}

// With the member's larger text the viewer's bands grow with it and cut no text.
TEST(HistoryViewerTest, AtLargerTextItsBandsCutNoText) {
    // A fresh bed and dialog for each scale, made while LargerText is alive so that their layout
    // uses the scaled font.
    for (const double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        const LargerText larger(scale);
        HistoryBed bed(25);
        auto dialog = bed.Open();
        QApplication::processEvents();
        EXPECT_EQ(CutTexts(*dialog), std::vector<std::string>{});
    }
}

// PageUp and PageDown page as the buttons do, wherever the focus is in the window.
TEST(HistoryViewerTest, PageUpAndPageDownPageFromAnywhereInTheWindow) {
    HistoryBed bed(25);
    auto dialog = bed.Open();
    dialog->activateWindow();
    // focusWidget is only set in an active window, so the test waits for activation before it
    // sends keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    dialog->View()->setFocus();
    QTest::keyClick(dialog->View(), Qt::Key_PageUp);
    EXPECT_EQ(dialog->CurrentPage(), 2);
    // The page change may have moved the focus, so later keys go wherever the focus now is.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    EXPECT_EQ(dialog->CurrentPage(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    EXPECT_EQ(dialog->CurrentPage(), 2);
}

// Beside its owner window, as tall as it, and whole on the owner's screen: right of the
// owner, left of it at the screen's right edge, moved up near the bottom.
TEST(HistoryViewerTest, OpensBesideItsOwnerWholeOnTheScreen) {
    HistoryBed bed(1);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The viewer's own frame width, taken from a first dialog opened at the default owner
    // rectangle; the placement cases below are computed from it.
    const int width = bed.Open()->frameGeometry().width();
    QWidget owner;
    owner.resize(200, 300);
    owner.show();
    QApplication::processEvents();
    const QSize frame = owner.frameGeometry().size();
    // Owner and viewer must fit side by side, or no placement could keep the viewer whole.
    ASSERT_LE(frame.width() + width, area.width());
    struct Case {
        const char* what;
        QPoint owner;
        QPoint expected;
    };
    // The owner's left coordinate when its frame touches the screen's right edge, which leaves no
    // room on the right.
    const int rightEdge = area.left() + area.width() - frame.width();
    // The owner's top when its frame touches the screen's bottom; the third case puts it 100
    // pixels lower and expects the viewer at this height.
    const int lowest = area.top() + area.height() - frame.height();
    const Case cases[] = {
        {"at the left edge: right of it", area.topLeft() + QPoint(0, 50),
         area.topLeft() + QPoint(frame.width(), 50)},
        {"at the right edge: left of it",
         {rightEdge, area.top() + 50},
         {rightEdge - width, area.top() + 50}},
        {"at the bottom, partly off: moved up",
         {area.left(), lowest + 100},
         {area.left() + frame.width(), lowest}},
    };
    for (const Case& c : cases) {
        owner.move(c.owner);
        QApplication::processEvents();
        // Each case opens a new viewer over the moved owner's frame rectangle, with the owner as
        // its parent.
        auto dialog = bed.Open(owner.frameGeometry(), &owner);
        EXPECT_EQ(dialog->frameGeometry(), QRect(c.expected, QSize(width, frame.height())))
            << c.what;
        EXPECT_TRUE(area.contains(dialog->frameGeometry())) << c.what;
    }
}

// Each typed value is left by moving the focus to the clear button. 0, the current page 3, 4
// (beyond the 3 pages) and an empty text all keep page 3 with record 21 first, and the edit keeps
// what was typed. 2 moves to the page that starts with record 11.
TEST(HistoryViewerTest, PageEditIgnoresZeroTheCurrentPageAndTooLargeNumbers) {
    HistoryBed bed(25);
    auto dialog = bed.Open();
    auto* edit = FindControl<QLineEdit>(dialog.get(), CHisMsgDlg::kPageEditId);
    const auto typeAndLeave = [&](const QString& text) {
        edit->setFocus();
        edit->setText(text);
        FindControl<QPushButton>(dialog.get(), CHisMsgDlg::kClearId)->setFocus();
        QApplication::processEvents();
    };
    for (const QString& typed : {QString("0"), QString("3"), QString("4"), QString("")}) {
        typeAndLeave(typed);
        EXPECT_EQ(dialog->CurrentPage(), 3) << typed.toStdString();
        EXPECT_EQ(edit->text(), typed);
        EXPECT_EQ(ShownRecords(*dialog).front(), 21);
    }
    typeAndLeave("2");
    EXPECT_EQ(dialog->CurrentPage(), 2);
    EXPECT_EQ(ShownRecords(*dialog).front(), 11);
}

TEST(HistoryViewerTest, DeletingTheOnlyRecordOfTheLastPageMovesToTheNewLastPage) {
    // 21 records leave record 21 alone on page 3. Deleting it leaves 20 records and 2 pages, so
    // the viewer moves to page 2, which ends in record 20, with nothing selected, and the store
    // holds no page 3.
    HistoryBed bed(21);
    auto dialog = bed.Open();
    ASSERT_EQ(ShownRecords(*dialog), std::vector<int>{21});
    // Makes runMenu pick the delete entry from the context menu of a received record.
    bed.choose = QStringLiteral("删除记录");
    const QPoint point = OverRecordText(*dialog, QStringLiteral("消息 21"));
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, point,
                                dialog->View()->viewport()->mapToGlobal(point));
    QApplication::sendEvent(dialog->View()->viewport(), &menuEvent);
    ASSERT_EQ(bed.menus.size(), 1u);
    EXPECT_EQ(bed.menus[0], (QStringList{"复制", "全选", "删除记录"}));
    EXPECT_EQ(dialog->CurrentPage(), 2);
    EXPECT_EQ(Labels(*dialog), std::make_pair(QString("2"), QString("/2")));
    EXPECT_EQ(ShownRecords(*dialog).back(), 20);
    EXPECT_EQ(dialog->SelectedRecord(), 0);
    EXPECT_TRUE(bed.store.Message().LoadPage("20002", 10, 3).empty());
}

TEST(HistoryViewerTest, SentMessagesOfferOnlyCopyAndSelectAllAndLeftClickSelects) {
    // 3 received records and 1 sent one: the sent row's menu lacks the delete entry and selects
    // nothing, while a left click on a received record selects it by its id.
    HistoryBed bed(3, 1);
    auto dialog = bed.Open();
    const QPoint sent = OverRecordText(*dialog, QStringLiteral("回复"));
    QContextMenuEvent onSent(QContextMenuEvent::Mouse, sent, sent);
    QApplication::sendEvent(dialog->View()->viewport(), &onSent);
    ASSERT_EQ(bed.menus.size(), 1u);
    EXPECT_EQ(bed.menus[0], (QStringList{"复制", "全选"}));
    EXPECT_EQ(dialog->SelectedRecord(), 0);
    QTest::mouseClick(dialog->View()->viewport(), Qt::LeftButton, {},
                      OverRecordText(*dialog, QStringLiteral("消息 2")));
    EXPECT_EQ(dialog->SelectedRecord(), 2);
    QTest::mouseClick(dialog->View()->viewport(), Qt::LeftButton, {},
                      OverRecordText(*dialog, QStringLiteral("消息 3")));
    EXPECT_EQ(dialog->SelectedRecord(), 3);
    // The class property of the record frame at this index: index 1 is record 2 and index 2 is
    // record 3.
    const auto classOf = [&](int index) {
        return dialog->View()
            ->document()
            ->rootFrame()
            ->childFrames()[index]
            ->frameFormat()
            .property(CHtmlCtrlEx::kClassProperty);
    };
    EXPECT_EQ(classOf(1).toString(), "UnSelected");
    EXPECT_EQ(classOf(2).toString(), "Selected");
}

TEST(HistoryViewerTest, MenuCopiesAndSelectsAll) {
    HistoryBed bed(2);
    auto dialog = bed.Open();
    QApplication::clipboard()->clear();
    // Each call opens the menu on the page margin, so only the view-wide entries appear: 全选
    // (select all) selects the whole text, and 复制 (copy) puts it on the clipboard.
    const auto menuAt = [&](const QString& choice) {
        bed.choose = choice;
        const QPoint point(2, 2);  // the page's margin, outside every record
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, point, point);
        QApplication::sendEvent(dialog->View()->viewport(), &menuEvent);
    };
    menuAt(QStringLiteral("全选"));
    EXPECT_TRUE(dialog->View()->textCursor().selectedText().contains(QStringLiteral("消息 1")));
    menuAt(QStringLiteral("复制"));
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("消息 2")));
    EXPECT_EQ(bed.menus, (std::vector<QStringList>(2, QStringList{"复制", "全选"})));
}

TEST(HistoryViewerTest, ClearAnsweredNoKeepsTheRowsAndYesRemovesThem) {
    // 12 records make 2 pages, with 2 records on the newest. Answering No keeps them all;
    // answering Yes removes every page and leaves the labels at 0 and /0.
    HistoryBed bed(12);
    auto dialog = bed.Open();
    Click(*dialog, CHisMsgDlg::kClearId);
    EXPECT_EQ(bed.store.Message().CountPages("20002", 10), 2);
    EXPECT_EQ(ShownRecords(*dialog).size(), 2u);
    bed.answer = QMessageBox::Yes;
    Click(*dialog, CHisMsgDlg::kClearId);
    EXPECT_EQ(bed.store.Message().CountPages("20002", 10), 0);
    EXPECT_TRUE(ShownRecords(*dialog).empty());
    EXPECT_EQ(Labels(*dialog), std::make_pair(QString("0"), QString("/0")));
}

TEST(HistoryViewerTest, HeadersOfAnotherDayShowTheirDay) {
    HistoryBed bed(1, 1);
    // The clock is moved 400 days past the seeded rows. The received row at +60 and the sent row
    // at +120 must each show their name, a space and the text MessageTimeText gives for that time
    // under this clock.
    bed.now = kFirstDate + 400 * 86400;  // a year later
    auto dialog = bed.Open();
    const QString text = dialog->View()->toPlainText();
    for (const auto& [name, date] : {std::pair{QStringLiteral("小红 "), kFirstDate + 60},
                                     std::pair{QStringLiteral("我 "), kFirstDate + 120}}) {
        EXPECT_TRUE(text.contains(name + ToQt(MessageTimeText(date, bed.now))))
            << text.toStdString();
    }
    EXPECT_TRUE(text.contains(QStringLiteral("年"))) << text.toStdString();
}

TEST(HistoryViewerTest, ANicknameWithMarkupIsShownAsItStands) {
    HistoryBed bed(1);
    // A nickname made of tags and an image path must appear as literal characters in the title,
    // the headers and the clear question, with none of it rendered as markup.
    const QString nick = QStringLiteral("<b>x</b><img src=/etc/passwd>");
    bed.peerName = nick;
    auto dialog = bed.Open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("与 %1(20002) 的消息记录").arg(nick));
    EXPECT_TRUE(dialog->View()->toPlainText().contains(nick + " "));
    EXPECT_EQ(MarkupShown(*dialog, nick), std::vector<std::string>{});
    Click(*dialog, CHisMsgDlg::kClearId);
    EXPECT_EQ(bed.asked,
              QStringList{QStringLiteral("请确认你是否要清空与 %1 的所有聊天记录吗?").arg(nick)});
}

TEST(HistoryViewerTest, ScreenshotOfPageOneWithASelectedRecord) {
    // Loads the emoticon table before the view is built, so the screenshot shows the view as it
    // renders with that table.
    LoadEmoticons(LUMORA_SOURCE_DIR "/dist/emoticon/emoticon.ini",
                  LUMORA_SOURCE_DIR "/dist/emoticon/");
    HistoryBed bed(6, 2);
    auto dialog = bed.Open();
    // 8 rows fit on one page, so Previous stays on page 1, where record 5 is then selected for the
    // picture.
    Click(*dialog, CHisMsgDlg::kPreviousId);
    QTest::mouseClick(dialog->View()->viewport(), Qt::LeftButton, {},
                      OverRecordText(*dialog, QStringLiteral("消息 5")));
    EXPECT_EQ(dialog->SelectedRecord(), 5);
    SaveScreenshot(*dialog, "history-viewer");
}

}  // namespace

namespace {

// The record the viewer marked as found, and the text selected in the view.
std::pair<int, QString> Found(const CHisMsgDlg& dialog) {
    // Stays -1 when no frame is marked; if several are marked, the last one wins.
    int place = -1;
    const QList<QTextFrame*> frames = dialog.View()->document()->rootFrame()->childFrames();
    for (int i = 0; i < frames.size(); ++i) {
        if (frames[i]->frameFormat().property(CHtmlCtrlEx::kClassProperty).toString() == "Found") {
            place = i;
        }
    }
    return {place, dialog.View()->textCursor().selectedText()};
}

void SearchFor(CHisMsgDlg& dialog, const QString& text) {
    auto* edit = FindControl<QLineEdit>(&dialog, CHisMsgDlg::kSearchEditId);
    auto* status = FindControl<QLabel>(&dialog, CHisMsgDlg::kSearchStatusId);
    // Clearing the status first lets the wait below tell a new result from the previous search's
    // result.
    status->clear();
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
    // The status reads as searching until the search ends, so the test waits up to 5 seconds for
    // any other non-empty text.
    WaitUntil([&] { return !status->text().isEmpty() && !status->text().startsWith("正在查找"); },
              5000);
}

}  // namespace

TEST(HistoryViewerTest, SearchingTheConversationShowsEachMatchOnItsPageMarked) {
    HistoryBed bed(25, 2);
    // A row from another peer with the same text as record 3; the 1/1 count shows that the search
    // keeps to this conversation.
    bed.store.Message().AddReceived({99, kFirstDate, "30003", FromQt(QStringLiteral("消息 3"))});
    auto dialog = bed.Open();
    ASSERT_EQ(dialog->CurrentPage(), 3);
    auto* status = FindControl<QLabel>(dialog.get(), CHisMsgDlg::kSearchStatusId);

    // An old received message: its page, its record, the match selected.
    SearchFor(*dialog, QStringLiteral("消息 3"));
    EXPECT_EQ(status->text(), QStringLiteral("1/1"));
    // Record 3 lies on page 1, which holds records 1-10, at frame index 2.
    EXPECT_EQ(dialog->CurrentPage(), 1);
    EXPECT_EQ(Labels(*dialog), std::make_pair(QString("1"), QString("/3")));
    EXPECT_EQ(Found(*dialog), std::make_pair(2, QStringLiteral("消息 3")));

    // A sent message (no note id) is found and marked the same way; Return again moves to
    // the next older match.
    SearchFor(*dialog, QStringLiteral("好的"));
    EXPECT_EQ(status->text(), QStringLiteral("1/2"));
    // 27 rows put records 21-27 on page 3, and the two sent rows are its last two frames, at
    // indices 6 and 5, newest first.
    EXPECT_EQ(dialog->CurrentPage(), 3);
    EXPECT_EQ(Found(*dialog), std::make_pair(6, QStringLiteral("好的")));
    QTest::keyClick(FindControl<QLineEdit>(dialog.get(), CHisMsgDlg::kSearchEditId),
                    Qt::Key_Return);
    EXPECT_EQ(status->text(), QStringLiteral("2/2"));
    EXPECT_EQ(Found(*dialog), std::make_pair(5, QStringLiteral("好的")));
    SaveScreenshot(*dialog, "history_viewer_found");

    SearchFor(*dialog, QStringLiteral("没有的字"));
    EXPECT_EQ(status->text(), QStringLiteral("没有找到"));
}
