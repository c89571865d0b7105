// The program's session with its windows attached, against the site stand-in and its
// prosody: a member logs in with the real session, main window and contact panel; mail
// another member sends reaches it as the site's XMPP notice, is fetched and shows in the
// sender's chat window; with pop-ups off it waits in the message box, counted as unread,
// until the member takes it; a notice of the site pushed through the stand-in's admin
// endpoint comes up in a pop-up, but only once the boss key no longer hides the client.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <memory>

#include "common/Jid.h"
#include "controllers/ClientSession.h"
#include "controllers/SiteEnvironmentFor.h"
#include "controllers/UnreadQueue.h"
#include "im/CIM.h"
#include "platform/ProgramFolder.h"
#include "settings/AppSettings.h"
#include "settings/SettingsFile.h"
#include "store/UserStore.h"
#include "tests/integration/DevSiteSuite.h"
#include "ui/app/ClientParts.h"
#include "ui/chat/CMessageDlg.h"
#include "ui/contact/CContactDlg.h"
#include "ui/controls/CHtmlCtrl.h"
#include "ui/controls/CHtmlCtrlEx.h"
#include "ui/controls/ControlIds.h"
#include "ui/mainwindow/CLoginDlg.h"
#include "ui/mainwindow/CMainDlg.h"
#include "ui/notices/CBroadcastDlg.h"
#include "ui/notices/CMessageBoxDlg.h"
#include "ui/res/ids.h"
#include "ui/tests/contact/ContactTestSupport.h"
#include "web/RestCall.h"
#include "web/SiteKeys.h"

namespace {

constexpr int kWaitMs = 15000;
constexpr int kSenderUid = 10002;

class SessionWindowsTest : public DevSiteSuite {
protected:
    static void SetUpTestSuite() {
        StartSite();
        ASSERT_NE(site_, nullptr);
        // The seeded mail is read, so the box holds only what the test sends.
        SiteDatabase& db = site_->Site().Database();
        for (const Note& note : db.FetchUnread(DemoAccount::kUid)) {
            db.MarkRead(DemoAccount::kUid, note.fromUid);
        }
    }

    void SetUp() override {
        ASSERT_NE(site_, nullptr);
        // The member's message history of an earlier run would hold the note already.
        std::filesystem::remove_all(ProgramFolder() + "users/" + std::to_string(DemoAccount::kUid));
        AppSettings& settings = AppSettings::Instance();
        settings = AppSettings();
        LoadSettings(settings, site_->Folder());
        InstallSiteEnvironment(settings);
        client_ = std::make_unique<ClientSession>(settings, TheUserStore());
        client_->Start(false);
        parts_ = std::make_unique<ClientParts>(*client_, ChatViewHooks{});
        UiContext context = DefaultUiContext(settings);
        context.loginFlow = &client_->Flow();
        context.makeContactPanel = [this](QWidget* parent, IMainWnd* mainWnd) -> IContactPanel* {
            return parts_->MakeContactPanel(parent, mainWnd, {});
        };
        context.runModal = [](QDialog&) { return 0; };
        context.releaseOnExit = [this](const std::function<void()>& closeWindows) {
            client_->ReleaseOnExit(closeWindows);
        };
        context.ended = [] {};
        window_ = std::make_unique<CMainDlg>(context);
        parts_->Attach(*window_);
        window_->show();
    }
    void TearDown() override {
        if (window_) {
            window_->ExitProgram();
        }
        client_->DetachWindows();
        window_.reset();
        parts_.reset();
        client_.reset();
    }

    void LogIn() {
        CLoginDlg* panel = window_->LoginPanel();
        FindControl<QLineEdit>(panel, ids::kLoginAccount)
            ->setText(QString::fromUtf8(DemoAccount::kEmail));
        FindControl<QLineEdit>(panel, ids::kLoginPassword)
            ->setText(QString::fromUtf8(DemoAccount::kPassword));
        FindControl<QPushButton>(panel, ids::kLoginButton)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->LoginPanelShown(); }, kWaitMs));
    }

    std::unique_ptr<ClientSession> client_;
    std::unique_ptr<CMainDlg> window_;
    std::unique_ptr<ClientParts> parts_;
};

// The chat window of a member, found among the top-level windows; null when none shows.
CMessageDlg* ChatWindowOf(const std::string& jid) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<CMessageDlg*>(widget);
        if (window != nullptr && window->PeerJid() == jid && window->HasWindow()) {
            return window;
        }
    }
    return nullptr;
}

TEST_F(SessionWindowsTest, MailFromAnotherMemberOpensItsChatWindow) {
    LogIn();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return client_->Pipeline().FirstFetchDone() == 1; }, kWaitMs));
    ASSERT_TRUE(site_->Site().AddMail(kSenderUid, DemoAccount::kUid, "你好,在吗?"));

    const std::string jid = MakeJid(std::to_string(kSenderUid));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ChatWindowOf(jid) != nullptr; }, kWaitMs));
    CMessageDlg* chat = ChatWindowOf(jid);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return chat->View()->toPlainText().contains(QStringLiteral("你好,在吗?")); },
        kWaitMs));
    EXPECT_EQ(parts_->MessageBox().StoredCount(), 0u);
    EXPECT_EQ(window_->UnreadCount(), 0);
}

TEST_F(SessionWindowsTest, WithoutPopUpsMailWaitsInTheBoxUntilTakenThenShowsInItsWindow) {
    AppSettings::Instance().recvShow = 0;
    LogIn();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return client_->Pipeline().FirstFetchDone() == 1; }, kWaitMs));
    ASSERT_TRUE(site_->Site().AddMail(kSenderUid, DemoAccount::kUid, "你好,在吗?"));

    // The pipeline parks the message in the box itself, not through the windows.
    CMessageBoxDlg* box = &parts_->MessageBox();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->StoredCount() == 1; }, kWaitMs))
        << box->StoredCount() << " unread " << window_->UnreadCount();
    EXPECT_EQ(window_->UnreadCount(), 1);
    auto* count = FindControl<QLabel>(box, CMessageBoxDlg::kCountId);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), QStringLiteral("消息数:1"));

    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    SaveScreenshot(*box, "message-box-received-mail");

    // "全部提取": the message shows in its window, leaves the box for good and is no
    // longer counted.
    FindControl<QPushButton>(box, CMessageBoxDlg::kTakeAllId)->click();
    const std::string jid = MakeJid(std::to_string(kSenderUid));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ChatWindowOf(jid) != nullptr; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return ChatWindowOf(jid)->View()->toPlainText().contains(QStringLiteral("你好,在吗?"));
        },
        kWaitMs));
    QTest::qWait(300);
    EXPECT_EQ(box->StoredCount(), 0u);
    EXPECT_EQ(window_->UnreadCount(), 0);
}

std::vector<CBroadcastDlg*> NoticePopupsShown() {
    std::vector<CBroadcastDlg*> popups;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* popup = qobject_cast<CBroadcastDlg*>(window); popup && popup->isVisible()) {
            popups.push_back(popup);
        }
    }
    return popups;
}

// Pushes a notice of the site to the member through the stand-in's admin endpoint.
void PushNotice(int httpPort) {
    httplib::Client admin("127.0.0.1", httpPort);
    const auto answer =
        admin.Post("/_admin/notice",
                   httplib::Params{{"to", std::to_string(DemoAccount::kUid)},
                                   {"html",
                                    "<p>系统通知:您的资料已通过审核。<a "
                                    "href=\"http://www.veloria.com/profile\">查看资料</a></p>"}});
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
}

TEST_F(SessionWindowsTest, ANoticeOfTheSiteComesUpInAPopup) {
    LogIn();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return client_->Pipeline().FirstFetchDone() == 1; }, kWaitMs));
    PushNotice(site_->HttpPort());

    ASSERT_TRUE(QTest::qWaitFor([] { return NoticePopupsShown().size() == 1; }, kWaitMs));
    CBroadcastDlg* popup = NoticePopupsShown().front();
    EXPECT_TRUE(popup->View()->toPlainText().contains(QStringLiteral("您的资料已通过审核")));
    EXPECT_EQ(parts_->MessageBox().StoredCount(), 0u);
}

// While the boss key hides the client no notice comes up to give it away; the notice
// waits and comes up when the boss key shows the client again.
TEST_F(SessionWindowsTest, ANoticeWaitsWhileTheBossKeyHidesTheClient) {
    LogIn();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return client_->Pipeline().FirstFetchDone() == 1; }, kWaitMs));
    window_->OnHotKey(kBossHotKeyId);
    ASSERT_TRUE(window_->BossKeyHidden());
    PushNotice(site_->HttpPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return client_->Queue().Size() == 1; }, kWaitMs));
    // The processing loop has had its turn at the notice.
    QTest::qWait(300);
    EXPECT_TRUE(NoticePopupsShown().empty());
    EXPECT_EQ(client_->Queue().Size(), 1u);

    window_->OnHotKey(kBossHotKeyId);
    ASSERT_TRUE(QTest::qWaitFor([] { return NoticePopupsShown().size() == 1; }, kWaitMs));
    EXPECT_EQ(client_->Queue().Size(), 0u);
}

}  // namespace
