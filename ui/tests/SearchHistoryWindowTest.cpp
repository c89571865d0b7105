// The window "查找聊天记录" over a real store: hits of every conversation newest first, with
// the peer's name and the match marked, all as plain text; a hit opens its page in the
// history viewer, by mouse or keyboard.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTextFrame>
#include <QToolTip>
#include <QTreeView>

#include "controllers/HistorySearchController.h"
#include "store/HistorySearch.h"
#include "store/UserStore.h"
#include "tests/support/TempFolder.h"
#include "ui/chat/CHisMsgDlg.h"
#include "ui/chat/CSearchHistoryDlg.h"
#include "ui/chat/SearchHitsModel.h"
#include "ui/controls/CHtmlCtrlEx.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"
#include "ui/tests/DisplayedText.h"
#include "ui/tests/FileOpenProbe.h"
#include "ui/tests/MarkupShown.h"
#include "ui/tests/UiTestSupport.h"

namespace {

constexpr std::int64_t kFirstDate = 1'790'000'000;

std::string A(const QString& text) {
    return FromQt(text);
}

struct SearchBed {
    SearchBed() {
        store.Open("10001");
        for (int i = 1; i <= 30; ++i) {
            store.Message().AddReceived({i, kFirstDate + i * 60, "20002",
                                         A(QStringLiteral("第 %1 条：周末去爬山吗").arg(i))});
        }
        store.Message().AddSent(
            {kFirstDate + 4000, "30003", A(QStringLiteral("周末去爬山吧 &lt;b&gt;😀&lt;/b&gt;"))});
        store.Message().AddReceived(
            {77, kFirstDate + 5000, "40004", A(QStringLiteral("今天下雨"))});
    }

    std::unique_ptr<CSearchHistoryDlg> Open() {
        SearchHistoryHooks hooks;
        hooks.displayName = [](const std::string& uid) {
            return uid == "20002" ? A(QStringLiteral("小红")) : std::string();
        };
        hooks.ownName = [] { return A(QStringLiteral("我")); };
        auto dialog = std::make_unique<CSearchHistoryDlg>(
            std::make_unique<HistorySearchController>(store.Message()), hooks);
        dialog->resize(640, 420);
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }

    TempFolder folder;
    UserStore store{folder.Path()};
};

QTreeView* HitList(CSearchHistoryDlg& dialog) {
    return FindControl<QTreeView>(&dialog, CSearchHistoryDlg::kHitsId);
}

SearchHitsModel* Hits(CSearchHistoryDlg& dialog) {
    return qobject_cast<SearchHitsModel*>(HitList(dialog)->model());
}

// Searches and waits until the search has ended and every hit is a row.
void Find(CSearchHistoryDlg& dialog, const QString& text) {
    auto* status = FindControl<QLabel>(&dialog, CSearchHistoryDlg::kStatusId);
    FindControl<QLineEdit>(&dialog, CSearchHistoryDlg::kTextId)->setText(text);
    FindControl<QPushButton>(&dialog, CSearchHistoryDlg::kFindId)->click();
    EXPECT_TRUE(WaitUntil(
        [&] { return !status->text().startsWith("正在查找") && Hits(dialog)->Filled(); }, 5000));
}

QVariant Cell(CSearchHistoryDlg& dialog, int row, int column, int role = Qt::DisplayRole) {
    return Hits(dialog)->index(row, column).data(role);
}

QStringList Column(CSearchHistoryDlg& dialog, int column) {
    QStringList texts;
    for (int i = 0; i < Hits(dialog)->rowCount(); ++i) {
        texts << Cell(dialog, i, column).toString();
    }
    return texts;
}

}  // namespace

TEST(SearchHistoryWindowTest, ListsHitsOfEveryConversationNewestFirstAndOpensOne) {
    SearchBed bed;
    auto dialog = bed.Open();
    auto* status = FindControl<QLabel>(dialog.get(), CSearchHistoryDlg::kStatusId);

    Find(*dialog, QStringLiteral("周末去爬山"));
    EXPECT_EQ(status->text(), QStringLiteral("找到 31 条"));
    ASSERT_EQ(Hits(*dialog)->rowCount(), 31);
    EXPECT_EQ(Column(*dialog, SearchHitsModel::kNameColumn).mid(0, 3),
              (QStringList{"30003", QStringLiteral("小红"), QStringLiteral("小红")}));
    EXPECT_EQ(Cell(*dialog, 1, SearchHitsModel::kDateColumn).toString(),
              QDateTime::fromSecsSinceEpoch(kFirstDate + 30 * 60).toString("yyyy-MM-dd HH:mm:ss"));
    // The member's own markup is text; the match alone is marked.
    EXPECT_EQ(Cell(*dialog, 0, SearchHitsModel::kTextColumn).toString(),
              QStringLiteral("周末去爬山吧 <b>😀</b>"));
    EXPECT_EQ(Cell(*dialog, 0, SearchHitsModel::kTextColumn, SearchHitsModel::kMatchesRole)
                  .value<QList<int>>(),
              (QList<int>{0, 5}));
    SaveScreenshot(*dialog, "search_history_window");

    // The 28th newest of peer 20002 is on the first of its three pages.
    dialog->OpenHit(28);
    CHisMsgDlg* viewer = dialog->Viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("与 小红(20002) 的消息记录"));
    EXPECT_EQ(viewer->CurrentPage(), 1);
    EXPECT_EQ(viewer->MarkedPlace(), 2);
    EXPECT_EQ(viewer->View()->textCursor().selectedText(), QStringLiteral("周末去爬山"));

    // From the keyboard: from the field down into the list, down once more and Return.
    viewer->close();
    QTreeView* list = HitList(*dialog);
    auto* field = FindControl<QLineEdit>(dialog.get(), CSearchHistoryDlg::kTextId);
    // What a screen reader names the two.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name),
              QStringLiteral("要查找的文字"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name),
              QStringLiteral("查找结果"));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil(
        [&] { return dialog->Viewer() != nullptr && dialog->Viewer()->isVisible(); }, 5000));
    EXPECT_EQ(dialog->Viewer()->CurrentPage(), 3);
    EXPECT_EQ(dialog->Viewer()->View()->textCursor().selectedText(), QStringLiteral("周末去爬山"));

    Find(*dialog, QStringLiteral("下雨"));
    EXPECT_EQ(Column(*dialog, SearchHitsModel::kNameColumn), QStringList{"40004"});
    Find(*dialog, QStringLiteral("没有这句话"));
    EXPECT_EQ(status->text(), QStringLiteral("没有找到"));
    EXPECT_EQ(Hits(*dialog)->rowCount(), 0);
}

TEST(SearchHistoryWindowTest, AHitCarryingMarkupIsShownAsTextAndReadsNoFile) {
    SearchBed bed;
    FileOpenProbe probe;
    const QString text = probe.MarkupText(QStringLiteral("zerotip"));
    // As any member can send it: in entities.
    bed.store.Message().AddReceived({90, kFirstDate + 9000, "10009", A(text.toHtmlEscaped())});
    auto dialog = bed.Open();
    Find(*dialog, QStringLiteral("zerotip"));
    ASSERT_EQ(Hits(*dialog)->rowCount(), 1);
    const QString cell = Cell(*dialog, 0, SearchHitsModel::kTextColumn).toString();
    EXPECT_TRUE(cell.endsWith(QStringLiteral("<b>bold</b>zerotip"))) << cell.toStdString();
    const QString tip = Cell(*dialog, 0, SearchHitsModel::kTextColumn, Qt::ToolTipRole).toString();
    EXPECT_EQ(DisplayedText(Qt::AutoText, tip), text);
    EXPECT_EQ(MarkupShown(*dialog, text), std::vector<std::string>{});

    // Pointing at the hit shows its tooltip, drawn.
    QTreeView* list = HitList(*dialog);
    const QRect cellRect = list->visualRect(Hits(*dialog)->index(0, SearchHitsModel::kTextColumn));
    QHelpEvent help(QEvent::ToolTip, cellRect.center(),
                    list->viewport()->mapToGlobal(cellRect.center()));
    QApplication::sendEvent(list->viewport(), &help);
    ASSERT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }, 5000));
    EXPECT_EQ(QToolTip::text(), tip);
    SaveScreenshot(*dialog, "search_history_markup_hit");
    QApplication::processEvents();
    EXPECT_FALSE(probe.Opened());
    QToolTip::hideText();
}

TEST(SearchHistoryWindowTest, SaysSoWhileTheIndexIsBuiltAndStillFindsEveryMessage) {
    SearchBed bed;
    // The open's own build ends first: its last state would write over the one made here.
    ASSERT_TRUE(WaitUntil([&] { return !bed.store.IndexBuilder().Running(); }, 10000));
    {
        // As a store looks while its older rows wait for the background build.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((bed.folder.Path() + "users/10001/msg.db").c_str(), &db), SQLITE_OK);
        // The store's index builder may be taking in the rows just written.
        sqlite3_busy_timeout(db, 10000);
        EXPECT_EQ(
            sqlite3_exec(db, "UPDATE history_fts_state SET low = 20", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    auto dialog = bed.Open();
    Find(*dialog, QStringLiteral("周末去爬山"));
    EXPECT_EQ(FindControl<QLabel>(dialog.get(), CSearchHistoryDlg::kStatusId)->text(),
              QStringLiteral("找到 31 条（正在建立索引…）"));
    EXPECT_EQ(Hits(*dialog)->rowCount(), 31);
}
