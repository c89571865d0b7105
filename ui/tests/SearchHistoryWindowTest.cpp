// The window "查找聊天记录" over a real store: hits of every conversation newest first, with
// the peer's name and the match marked; a hit opens its page in the history viewer.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextFrame>
#include <QTreeWidget>

#include "store/HistorySearch.h"
#include "store/UserStore.h"
#include "tests/support/TempFolder.h"
#include "ui/chat/CHisMsgDlg.h"
#include "ui/chat/CSearchHistoryDlg.h"
#include "ui/controls/CHtmlCtrlEx.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"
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
        auto dialog = std::make_unique<CSearchHistoryDlg>(store.Message(), hooks);
        dialog->resize(640, 420);
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }

    TempFolder folder;
    UserStore store{folder.Path()};
};

void Find(CSearchHistoryDlg& dialog, const QString& text) {
    auto* status = FindControl<QLabel>(&dialog, CSearchHistoryDlg::kStatusId);
    FindControl<QLineEdit>(&dialog, CSearchHistoryDlg::kTextId)->setText(text);
    FindControl<QPushButton>(&dialog, CSearchHistoryDlg::kFindId)->click();
    WaitUntil([&] { return !status->text().startsWith("正在查找"); }, 5000);
}

QStringList Column(const QTreeWidget& hits, int column) {
    QStringList texts;
    for (int i = 0; i < hits.topLevelItemCount(); ++i) {
        texts << hits.topLevelItem(i)->text(column);
    }
    return texts;
}

}  // namespace

TEST(SearchHistoryWindowTest, ListsHitsOfEveryConversationNewestFirstAndOpensOne) {
    SearchBed bed;
    auto dialog = bed.Open();
    auto* hits = FindControl<QTreeWidget>(dialog.get(), CSearchHistoryDlg::kHitsId);
    auto* status = FindControl<QLabel>(dialog.get(), CSearchHistoryDlg::kStatusId);

    Find(*dialog, QStringLiteral("周末去爬山"));
    EXPECT_EQ(status->text(), QStringLiteral("找到 31 条"));
    ASSERT_EQ(hits->topLevelItemCount(), 31);
    EXPECT_EQ(Column(*hits, 0).mid(0, 3),
              (QStringList{"30003", QStringLiteral("小红"), QStringLiteral("小红")}));
    EXPECT_EQ(hits->topLevelItem(1)->text(1),
              QDateTime::fromSecsSinceEpoch(kFirstDate + 30 * 60).toString("yyyy-MM-dd HH:mm:ss"));
    // The member's own markup is text; the match alone is marked.
    auto* first = qobject_cast<QLabel*>(hits->itemWidget(hits->topLevelItem(0), 2));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), ToQt(std::string(kHitMarkOpen)) + QStringLiteral("周末去爬山") +
                                 ToQt(std::string(kHitMarkClose)) +
                                 QStringLiteral("吧 &lt;b&gt;😀&lt;/b&gt;"));
    SaveScreenshot(*dialog, "search_history_window");

    // The 28th newest of peer 20002 is on the first of its three pages.
    dialog->OpenHit(28);
    CHisMsgDlg* viewer = dialog->Viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("与 小红(20002) 的消息记录"));
    EXPECT_EQ(viewer->CurrentPage(), 1);
    EXPECT_EQ(viewer->MarkedPlace(), 2);
    EXPECT_EQ(viewer->View()->textCursor().selectedText(), QStringLiteral("周末去爬山"));

    Find(*dialog, QStringLiteral("下雨"));
    EXPECT_EQ(Column(*hits, 0), QStringList{"40004"});
    Find(*dialog, QStringLiteral("没有这句话"));
    EXPECT_EQ(status->text(), QStringLiteral("没有找到"));
    EXPECT_EQ(hits->topLevelItemCount(), 0);
}

TEST(SearchHistoryWindowTest, SaysSoWhileTheIndexIsBuiltAndStillFindsEveryMessage) {
    SearchBed bed;
    {
        // As a store looks while its older rows wait for the background build.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((bed.folder.Path() + "users/10001/msg.db").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(
            sqlite3_exec(db, "UPDATE history_fts_state SET low = 20", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    auto dialog = bed.Open();
    Find(*dialog, QStringLiteral("周末去爬山"));
    EXPECT_EQ(FindControl<QLabel>(dialog.get(), CSearchHistoryDlg::kStatusId)->text(),
              QStringLiteral("找到 31 条（正在建立索引…）"));
    EXPECT_EQ(
        FindControl<QTreeWidget>(dialog.get(), CSearchHistoryDlg::kHitsId)->topLevelItemCount(),
        31);
}
