// The contact panel against the site stand-in: the lists fill after login, avatars come
// from the thumbnail host, presence checks, user info, remarks, chat activity, paging,
// counters and the mood text; screenshots of every page, a context menu.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <filesystem>

#include "common/Jid.h"
#include "common/TextConv.h"
#include "controllers/ChatController.h"
#include "controllers/ClientSession.h"
#include "controllers/ContactPanelController.h"
#include "controllers/SiteEnvironmentFor.h"
#include "controllers/windows/IMainWnd.h"
#include "devsite/MemberSeeder.h"
#include "im/ErrorText.h"
#include "settings/AppSettings.h"
#include "store/UserStore.h"
#include "tests/integration/DevSiteSuite.h"
#include "ui/app/ClientParts.h"
#include "ui/chat/CMessageDlg.h"
#include "ui/contact/AvatarImages.h"
#include "ui/contact/CContactDlg.h"
#include "ui/contact/CContactTreeCtrl.h"
#include "ui/contact/CLastChatTreeCtrl.h"
#include "ui/contact/CModifyRemarksDlg.h"
#include "ui/contact/CSearchUsersDlg.h"
#include "ui/contact/ContactIds.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"
#include "ui/notices/CMessageBoxDlg.h"
#include "ui/notices/CMsgBoxListBox.h"
#include "ui/res/ids.h"
#include "ui/tests/DisplayedText.h"
#include "ui/tests/LargerText.h"
#include "ui/tests/MarkupShown.h"
#include "ui/tests/contact/ContactTestSupport.h"
#include "web/CAvatarManage.h"
#include "web/RestCall.h"
#include "web/SiteKeys.h"

namespace {

using namespace std::chrono_literals;
using namespace contact_ids;

class FakeMainWnd : public IMainWnd {
public:
    void UpdateTrayTip(std::string, std::string profileText) override { tip = profileText; }
    void AddUnread() override {}
    void RemoveUnread() override {}
    std::string tip;
};

bool WaitFor(const std::function<bool()>& done, int ms = 8000) {
    return QTest::qWaitFor(done, ms);
}

QString Expected(const Member& m) {
    const int age =
        QDate::currentDate().year() - QString::fromStdString(m.birthday).left(4).toInt();
    return QStringLiteral("%1(%2,%3,%4,%5)")
        .arg(QString::fromStdString(m.name),
             m.sex != 0 ? QStringLiteral("男") : QStringLiteral("女"))
        .arg(age)
        .arg(QString::fromStdString(m.province), QString::fromStdString(m.city));
}

class ContactPanelTest : public DevSiteSuite {
protected:
    static void SetUpTestSuite() { StartSiteWithoutXmpp(); }

    void SetUp() override {
        AppSettings& settings = AppSettings::Instance();
        settings.memberId = std::to_string(DemoAccount::kUid);
        settings.password = DemoAccount::kPassword;
        settings.programFolder = site_->Folder();
        settings.avatarFolder = site_->Folder() + "Avatar/";
        std::filesystem::create_directories(settings.avatarFolder);
        InstallSiteEnvironment(settings);
        store_ = std::make_unique<UserStore>(site_->Folder());
        store_->Open(settings.memberId);

        session_ = std::make_unique<ClientSession>(settings, *store_);
        parts_ = std::make_unique<ClientParts>(*session_, ChatViewHooks{});
        SessionWindows windows;
        windows.chatViews = &parts_->ChatViews();
        session_->AttachWindows(windows);
        hooks_ = parts_->PanelHooks();
        context_ = parts_->PanelContext(&mainWnd_, [this] { ++presences_; });
        ContactPanelContext& context = context_;
        context.tick = [this] { return tick_.load(); };
        context.now = [this] { return now_++; };
        context.openUrl = [this](const std::string& url) { opened_.push_back(url); };
        context.focusChat = [this](const std::string& jid, bool allowed) {
            focused_.emplace_back(jid, allowed);
            return true;
        };
        hooks_.runTimers = false;
        hooks_.pluginFolder = LUMORA_PROGRAM_DIR "/";
    }
    void TearDown() override {
        session_->Contacts().ClearContacts();
        panel_.reset();
        controller_.reset();
        EXPECT_TRUE(RestCall::WaitUntilIdle(5s));
        session_->Avatars().StopAvatarCache();
        parts_.reset();
        session_.reset();
        store_.reset();
        std::filesystem::remove(site_->Folder() + "users/10001/msg.db");
    }

    // The panel shown and told of the login; its lists are being asked for.
    // The panel's window and its controllers, as the program makes them.
    void MakePanel() {
        panel_ = std::make_unique<CContactDlg>(nullptr, hooks_);
        controller_ = std::make_unique<ContactPanelController>(context_, *panel_);
        panel_->Attach(*controller_);
    }
    void StartLogIn() {
        MakePanel();
        panel_->resize(282, 465);
        panel_->ResetToLoggedOut();
        panel_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel_.get()));
        // As the main window passes the session's result on.
        session_->Flow().TakeResult(true, kConnLoggedIn);
        panel_->OnLoginReady();
    }
    void LogIn() {
        StartLogIn();
        ASSERT_TRUE(WaitFor([&] {
            return panel_->OnlineTree()->topLevelItemCount() > 0 &&
                   panel_->CartTree()->topLevelItemCount() > 0 &&
                   panel_->RecentTree()->topLevelItemCount() > 0 &&
                   FromQt(Counter(kCartCount)->text()) != "0" && Described(*panel_->RecentTree()) &&
                   Described(*panel_->CartTree()) && Described(*panel_->OnlineTree());
        }));
    }
    // Every row shows a description, no bare jid.
    static bool Described(const CMemberTreeCtrl& tree) {
        for (const ContactRow& row : tree.Rows()) {
            if (row.item->text(0).contains(QLatin1Char('@'))) {
                return false;
            }
        }
        return !tree.Rows().empty();
    }
    QLabel* Counter(int id) { return panel_->findChild<QLabel*>(QString::number(id)); }
    QPushButton* Button(int id) { return panel_->findChild<QPushButton*>(QString::number(id)); }
    Member SeededMember(const std::string& jid) {
        return *site_->Site().Database().FindMember(std::stoi(UserPart(jid)));
    }
    void AdvanceAndRefresh(std::uint64_t ms) {
        tick_ += ms;
        panel_->OnRefreshTimer();
    }

    std::unique_ptr<UserStore> store_;
    std::unique_ptr<ClientSession> session_;
    std::unique_ptr<ClientParts> parts_;
    ContactPanelHooks hooks_;
    ContactPanelContext context_;
    FakeMainWnd mainWnd_;
    std::atomic<std::uint64_t> tick_{100000};
    std::int64_t now_ = 1700000000;
    std::vector<std::string> opened_;
    int presences_ = 0;
    std::vector<std::pair<std::string, bool>> focused_;
    std::unique_ptr<CContactDlg> panel_;
    std::unique_ptr<ContactPanelController> controller_;
};

TEST_F(ContactPanelTest, LoginFillsTheListsAndTheAvatarsArrive) {
    LogIn();
    auto& db = site_->Site().Database();
    EXPECT_EQ(panel_->RecentTree()->Rows().size(), db.ChatList(DemoAccount::kUid).size());
    EXPECT_EQ(panel_->CartTree()->Rows().size(), db.Cart(DemoAccount::kUid).size());
    EXPECT_EQ(Counter(kCartCount)->text(), QString::number(db.Cart(DemoAccount::kUid).size()));
    for (const ContactRow& row : panel_->CartTree()->Rows()) {
        EXPECT_EQ(row.item->text(0), Expected(SeededMember(row.jid))) << row.jid;
    }

    // Every member's picture comes from the thumbnail host and the rows draw it.
    ASSERT_TRUE(WaitFor([&] { return session_->Avatars().PendingCount() == 0; }, 15000));
    const ContactRow& first = panel_->CartTree()->Rows().front();
    ASSERT_TRUE(session_->Avatars().Known(first.jid));
    EXPECT_NE(session_->Avatars().Picture(first.jid, true),
              session_->Avatars().ColourPicture(CAvatarManage::kDefaultPicture));
    EXPECT_TRUE(std::filesystem::exists(AppSettings::Instance().avatarFolder + UserPart(first.jid) +
                                        ".jpg"));
    // The member's own picture replaces the default one at the top.
    EXPECT_TRUE(WaitFor(
        [&] {
            return panel_->OwnAvatar().convertToFormat(QImage::Format_RGB32).pixelColor(24, 24) !=
                   DefaultAvatarPicture().convertToFormat(QImage::Format_RGB32).pixelColor(24, 24);
        },
        3000));

    QTabBar* tabs = panel_->findChild<QTabBar*>(QString::number(kTabs));
    const char* names[3] = {"panel_online", "panel_recent", "panel_cart"};
    for (int tab = 0; tab < 3; ++tab) {
        tabs->setCurrentIndex(tab);
        QTest::qWait(50);
        SaveScreenshot(*panel_, names[tab]);
    }
    // The cart page draws the member's picture, not the default, at (left + 8, top + 2).
    CMemberTreeCtrl* cart = panel_->CartTree();
    const QImage shot = cart->viewport()->grab().toImage();
    const QRect rect = cart->visualItemRect(first.item);
    const QImage defaultPicture = DefaultAvatarPicture();
    int differing = 0;
    for (int y = 0; y < 48; y += 4) {
        for (int x = 0; x < 48; x += 4) {
            differing += shot.pixelColor(rect.left() + 8 + x, rect.top() + 2 + y) !=
                         defaultPicture.pixelColor(x, y);
        }
    }
    EXPECT_GT(differing, 20);

    // The news feed's web view is made only when its tab is first shown.
    EXPECT_EQ(panel_->NewsFeed(), nullptr);
    tabs->setCurrentIndex(3);
    ASSERT_NE(panel_->NewsFeed(), nullptr);
    // The view comes from the plugin, so the test reaches it through its meta-object only.
    QSignalSpy loads(panel_->NewsFeed(), SIGNAL(loadFinished(bool)));
    ASSERT_TRUE(loads.isValid()) << "the news feed is not the web view";
    ASSERT_TRUE(WaitFor(
        [&] {
            return std::any_of(loads.begin(), loads.end(),
                               [](const QList<QVariant>& args) { return args.at(0).toBool(); });
        },
        15000));
    const QString feedUrl = panel_->NewsFeed()->property("url").toUrl().toString();
    EXPECT_TRUE(feedUrl.contains(QStringLiteral("client_api_newsfeed.php")))
        << feedUrl.toStdString();
    QTest::qWait(300);
    SaveScreenshot(*panel_, "panel_newsfeed");
    tabs->setCurrentIndex(1);

    // A right click on a recent chat shows menu 218.
    CMemberTreeCtrl* recent = panel_->RecentTree();
    const QPoint point = recent->visualItemRect(recent->topLevelItem(0)).center();
    QTest::mousePress(recent->viewport(), Qt::RightButton, {}, point);
    ASSERT_NE(panel_->ContextMenu(), nullptr);
    EXPECT_EQ(panel_->ContextMenu()->objectName(), QString::number(kRecentMenu));
    EXPECT_EQ(panel_->ContextMenu()->actions().size(), 5);
    ASSERT_TRUE(WaitFor([&] { return panel_->ContextMenu()->isVisible(); }, 2000));
    SaveScreenshot(*panel_->ContextMenu(), "panel_context_menu");
    panel_->ContextMenu()->hide();

    // Logging out empties everything and stops the avatar cache.
    session_->Flow().TakeResult(false, kConnUserDisconnected);
    panel_->OnLoginLost();
    EXPECT_EQ(panel_->RecentTree()->topLevelItemCount(), 0);
    EXPECT_EQ(session_->Avatars().EntryCount(), 0u);
    EXPECT_TRUE(session_->Contacts().MemberIdList().empty());
}

TEST_F(ContactPanelTest, APresenceCheckGraysEveryRowThenColoursTheOnlineOnes) {
    LogIn();
    auto& db = site_->Site().Database();
    // One cart member comes online, another goes offline, on the site only.
    const std::string goesOn = panel_->CartTree()->Rows().at(0).jid;
    const std::string goesOff = panel_->CartTree()->Rows().at(1).jid;
    db.SetOnline(std::stoi(UserPart(goesOn)), true);
    db.SetOnline(std::stoi(UserPart(goesOff)), false);
    AdvanceAndRefresh(31000);
    EXPECT_EQ(presences_, 1);
    auto matches = [&] {
        for (CMemberTreeCtrl* tree : {static_cast<CMemberTreeCtrl*>(panel_->CartTree()),
                                      static_cast<CMemberTreeCtrl*>(panel_->RecentTree())}) {
            for (const ContactRow& row : tree->Rows()) {
                if (row.online != SeededMember(row.jid).online) {
                    return false;
                }
            }
        }
        return true;
    };
    ASSERT_TRUE(WaitFor(matches));
    EXPECT_TRUE(panel_->CartTree()->FindRow(panel_->CartTree()->Rows().at(0).item)->online);
    EXPECT_FALSE(panel_->CartTree()->FindRow(panel_->CartTree()->Rows().at(1).item)->online);
    // Within 30 s nothing is sent again.
    AdvanceAndRefresh(5000);
    EXPECT_EQ(presences_, 1);
}

TEST_F(ContactPanelTest, RemarksReplaceTheNameAndSurviveUserInfo) {
    // The remark dialog is answered by the test: the text typed, then OK.
    QString typed = QStringLiteral("老同学");
    hooks_.runModal = [&](QDialog& dialog) {
        dialog.findChild<QLineEdit*>()->setText(typed);
        static_cast<CModifyRemarksDlg&>(dialog).Confirm();
        return dialog.result();
    };
    LogIn();
    panel_->findChild<QTabBar*>(QString::number(kTabs))->setCurrentIndex(1);
    CLastChatTreeCtrl* recent = panel_->RecentTree();
    QTreeWidgetItem* top = recent->topLevelItem(0);
    const std::string target = recent->FindRow(top)->jid;
    QTest::mousePress(recent->viewport(), Qt::RightButton, {},
                      recent->visualItemRect(top).center());
    ASSERT_NE(panel_->ContextMenu(), nullptr);
    panel_->ContextMenu()->hide();
    panel_->OnMenuCommand(kCmdRemark);
    EXPECT_EQ(ToQt(recent->VisibleText(target)), typed);
    EXPECT_EQ(ToQt(session_->Contacts().DisplayNameOf(target)), typed);

    // Later user info does not change the visible text.
    RequestUserInfo(UserPart(target),
                    ObserverSink<IUserInfoObserver>::Make(&controller_->Members()));
    ASSERT_TRUE(RestCall::WaitUntilIdle(5s));
    QTest::qWait(50);
    EXPECT_EQ(ToQt(recent->VisibleText(target)), typed);

    // Removing the remark shows the name again.
    typed.clear();
    panel_->OnMenuCommand(kCmdRemark);
    EXPECT_EQ(ToQt(recent->VisibleText(target)), Expected(SeededMember(target)));
}

TEST_F(ContactPanelTest, ChatActivityMovesPartnersToTheTop) {
    LogIn();
    CLastChatTreeCtrl* recent = panel_->RecentTree();
    const std::string last = recent->JidsInOrder().back();
    controller_->Recent().OnChatActivity(last);
    EXPECT_EQ(recent->JidsInOrder().front(), last);
    const std::string stranger = MakeJid("10033");
    ASSERT_FALSE(recent->FindRow(stranger));
    controller_->Recent().OnChatActivity(stranger);
    EXPECT_EQ(recent->JidsInOrder().front(), stranger);
    EXPECT_TRUE(WaitFor(
        [&] { return ToQt(recent->VisibleText(stranger)) == Expected(SeededMember(stranger)); }));
    // The system account and the server never enter the list.
    const size_t rows = recent->Rows().size();
    controller_->Recent().OnChatActivity(MakeJid("8888"));
    controller_->Recent().OnChatActivity(IM_HOST);
    EXPECT_EQ(recent->Rows().size(), rows);

    // Enter or a double click on a recent chat opens the chat as allowed.
    panel_->findChild<QTabBar*>(QString::number(kTabs))->setCurrentIndex(1);
    recent->setCurrentItem(recent->topLevelItem(0));
    QTest::keyClick(recent, Qt::Key_Return);
    ASSERT_EQ(focused_.size(), 1u);
    EXPECT_EQ(focused_[0], std::make_pair(stranger, true));
    const QPoint row = recent->visualItemRect(recent->topLevelItem(0)).center();
    // As a mouse sends it: a click, then the second press of the double click.
    QTest::mouseClick(recent->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(recent->viewport(), Qt::LeftButton, {}, row);
    ASSERT_EQ(focused_.size(), 2u);
    EXPECT_EQ(focused_[1], std::make_pair(stranger, true));
}

// With the member's larger text the panel's buttons, counters and tabs grow with it.
TEST_F(ContactPanelTest, AtLargerTextTheButtonsAndCountersKeepTheirTextsWhole) {
    for (const double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        const LargerText larger(scale);
        LogIn();
        panel_->resize(DluSize(188, 310));
        QApplication::processEvents();
        std::vector<std::string> cut;
        for (const std::string& text : CutTexts(*panel_)) {
            // The profile line is the member's own description, cut where it must be.
            if (!text.starts_with(std::to_string(kProfileLine) + ":")) {
                cut.push_back(text);
            }
        }
        EXPECT_EQ(cut, std::vector<std::string>{});
        if (scale == 2.0) {
            SaveScreenshot(*panel_, "larger-text-contact-panel-200");
        }
        panel_.reset();
        controller_.reset();
    }
}

// Ctrl+Tab and Ctrl+PageDown go to the next tab from anywhere in the panel, Ctrl+PageUp
// back, round the ends.
TEST_F(ContactPanelTest, TheKeyboardSwitchesTheTabs) {
    LogIn();
    QTabBar* tabs = panel_->findChild<QTabBar*>(QString::number(kTabs));
    panel_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel_.get()));
    QWidget* tree = panel_->findChild<QWidget*>(QString::number(kOnlineTree));
    tree->setFocus();
    const std::pair<QKeyCombination, int> steps[] = {
        {Qt::CTRL | Qt::Key_Tab, 1},    {Qt::CTRL | Qt::Key_PageDown, 2},
        {Qt::CTRL | Qt::Key_PageUp, 1}, {Qt::CTRL | Qt::Key_PageUp, 0},
        {Qt::CTRL | Qt::Key_PageUp, 3},
    };
    for (const auto& [keys, tab] : steps) {
        QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
        EXPECT_EQ(tabs->currentIndex(), tab);
    }
}

TEST_F(ContactPanelTest, PagingPreviousOnPageOneDoesNothingAndNextAsksForPageTwo) {
    LogIn();
    EXPECT_EQ(panel_->Page(), 1);
    Button(kPreviousPage)->click();  // hidden on page 1, and does nothing when clicked
    EXPECT_EQ(panel_->Page(), 1);
    EXPECT_TRUE(Button(kRefresh)->isEnabled());
    Button(kNextPage)->click();
    EXPECT_EQ(panel_->Page(), 2);
    EXPECT_FALSE(Button(kRefresh)->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return Button(kRefresh)->isEnabled(); }));
    EXPECT_TRUE(Button(kPreviousPage)->isVisible());
    Button(kFirstPage)->click();
    EXPECT_EQ(panel_->Page(), 1);
    ASSERT_TRUE(WaitFor([&] { return Button(kRefresh)->isEnabled(); }));
    EXPECT_FALSE(Button(kPreviousPage)->isVisible());
}

TEST_F(ContactPanelTest, CountersAboveFiveShowFivePlusButTasksTheirNumber) {
    auto& db = site_->Site().Database();
    ASSERT_TRUE(db.SetCounter(DemoAccount::kUid, "tasks", 7));
    const long long now = 1700000000;
    while (db.Counters(DemoAccount::kUid).unreadMail < 7) {
        db.AddNote(10003, DemoAccount::kUid, "hi", now);
    }
    LogIn();
    ASSERT_TRUE(WaitFor([&] { return Counter(kTaskCount)->text() == QStringLiteral("7"); }));
    EXPECT_EQ(Counter(kMailCount)->text(), QStringLiteral("5+"));
    // The tool buttons open the signed pages.
    Button(kVisitors)->click();
    ASSERT_FALSE(opened_.empty());
    EXPECT_NE(opened_.back().find("page=who_viewed&client_usr_id=10001"), std::string::npos);
}

TEST_F(ContactPanelTest, TheMoodTextIsSentOnceTwoToSevenSecondsAfterEditing) {
    LogIn();
    auto& db = site_->Site().Database();
    QLabel* display = panel_->findChild<QLabel*>(QString::number(kMoodText));
    QLineEdit* editor = panel_->findChild<QLineEdit*>(QString::number(kMoodEdit));
    QTest::mouseClick(display, Qt::LeftButton);
    ASSERT_TRUE(editor->isVisible());
    editor->setText(QStringLiteral("今天心情很好"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(display->text(), QStringLiteral("今天心情很好"));

    AdvanceAndRefresh(1500);  // 1.5 s after editing: not yet
    QTest::qWait(300);
    EXPECT_NE(db.FindMember(DemoAccount::kUid)->mood, "今天心情很好");
    AdvanceAndRefresh(1000);  // 2.5 s: sent
    ASSERT_TRUE(WaitFor([&] { return db.FindMember(DemoAccount::kUid)->mood == "今天心情很好"; }));

    // The same text again is not sent a second time.
    db.SetMood(DemoAccount::kUid, "changed on the site");
    QTest::mouseClick(display, Qt::LeftButton);
    QTest::keyClick(editor, Qt::Key_Return);
    AdvanceAndRefresh(2500);
    QTest::qWait(300);
    EXPECT_EQ(db.FindMember(DemoAccount::kUid)->mood, "changed on the site");

    // An emptied editor shows the placeholder and sends nothing.
    QTest::mouseClick(display, Qt::LeftButton);
    editor->clear();
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(display->text(), QStringLiteral("编辑我的心情"));
    AdvanceAndRefresh(2500);
    QTest::qWait(300);
    EXPECT_EQ(db.FindMember(DemoAccount::kUid)->mood, "changed on the site");
}

}  // namespace

namespace {

// The rule of the line itself is tested with the controller.
TEST_F(ContactPanelTest, TheOwnProfileLineShowsNickSexAndDetails) {
    LogIn();
    QLabel* line = panel_->findChild<QLabel*>(QString::number(kProfileLine));
    panel_->OnOwnProfile(Utf8ToAnsi("小美(女,24,上海,上海)"));
    EXPECT_EQ(line->text(), QStringLiteral("小美(女,24,上海,上海)"));
    EXPECT_EQ(ToQt(mainWnd_.tip), QStringLiteral("小美(女,24,上海,上海)"));
    // A click on the line opens the member's own profile page.
    QTest::mouseClick(line, Qt::LeftButton);
    ASSERT_FALSE(opened_.empty());
    EXPECT_NE(opened_.back().find("page=profile_view&prof_id=10001"), std::string::npos);
}

}  // namespace

namespace {

// Messages parked in the message box show as a count on their sender's recent chat, as
// they arrive and as they are taken.
TEST_F(ContactPanelTest, RecentChatsCountTheirMessagesWaitingInTheBox) {
    MessageBoxHooks boxHooks;
    boxHooks.deliver = [](const QueuedMessage&) { return true; };
    CMessageBoxDlg box(boxHooks);
    hooks_.messageBox = &box;
    LogIn();
    panel_->findChild<QTabBar*>(QString::number(kTabs))->setCurrentIndex(1);
    CLastChatTreeCtrl* recent = panel_->RecentTree();
    const std::vector<std::string> jids = recent->JidsInOrder();
    ASSERT_GE(jids.size(), 2u);
    const auto badges = [&] {
        std::vector<int> shown;
        for (const ContactRow& row : recent->Rows()) {
            shown.push_back(row.item->data(0, CMemberTreeCtrl::kUnreadRole).toInt());
        }
        return shown;
    };
    const auto badgeOf = [&](const std::string& jid) {
        for (const ContactRow& row : recent->Rows()) {
            if (row.jid == jid) {
                return row.item->data(0, CMemberTreeCtrl::kUnreadRole).toInt();
            }
        }
        return -1;
    };
    const auto park = [&box](const std::string& jid) {
        box.AddMessage(QueuedMessage{1700000000, 4096, jid, "hi"});
    };

    park(jids[0]);
    park(jids[1]);
    park(jids[0]);
    EXPECT_EQ(badgeOf(jids[0]), 2);
    EXPECT_EQ(badgeOf(jids[1]), 1);
    int badged = 0;
    for (const int count : badges()) {
        badged += count > 0 ? 1 : 0;
    }
    EXPECT_EQ(badged, 2);
    SaveScreenshot(*panel_, "panel_recent_unread");

    ASSERT_TRUE(box.TakeSenderMessages(box.List()->FindSender(std::stoll(UserPart(jids[0])))));
    EXPECT_EQ(badgeOf(jids[0]), 0);
    EXPECT_EQ(badgeOf(jids[1]), 1);

    // A sender whose row comes later shows the count it brings.
    const std::string stranger = MakeJid("77777");
    park(stranger);
    recent->AddRow(stranger, stranger, true);
    EXPECT_EQ(badgeOf(stranger), 1);

    // Another member's login drops the box's messages, and the counts go with them.
    box.OnLoggedIn("20002");
    EXPECT_EQ(badgeOf(jids[1]), 0);
    EXPECT_EQ(badgeOf(stranger), 0);
    panel_.reset();  // before the box it was given
}

// Texts of the site are drawn as they stand: markup in them is never drawn, and an <img>
// in them never makes Qt read a file of the computer.
TEST_F(ContactPanelTest, TextsOfTheSiteShowAsTheyStand) {
    QStringList asked;
    hooks_.runModal = [&](QDialog& dialog) {
        const auto& box = static_cast<QMessageBox&>(dialog);
        asked.push_back(DisplayedText(box.textFormat(), box.text()));
        return static_cast<int>(QMessageBox::No);
    };
    MakePanel();
    panel_->show();
    const QString nick = QStringLiteral("<b>x</b><img src=/etc/passwd>");
    QLabel* line = panel_->findChild<QLabel*>(QString::number(kProfileLine));
    QLabel* mood = panel_->findChild<QLabel*>(QString::number(kMoodText));
    QLineEdit* editor = panel_->findChild<QLineEdit*>(QString::number(kMoodEdit));

    panel_->ShowProfileLine(FromQt(nick));
    panel_->ShowMoodText(FromQt(nick));
    EXPECT_EQ(DisplayedText(line->textFormat(), line->text()), nick);
    EXPECT_EQ(DisplayedText(mood->textFormat(), mood->text()), nick);
    QTest::mouseClick(mood, Qt::LeftButton);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(DisplayedText(Qt::AutoText, mood->toolTip()), nick);
    EXPECT_EQ(DisplayedText(Qt::AutoText, editor->toolTip()), nick);
    EXPECT_EQ(MarkupShown(*panel_, nick), std::vector<std::string>{});

    EXPECT_FALSE(panel_->ConfirmRemoveRecent(FromQt(nick)));
    EXPECT_EQ(asked, QStringList{QStringLiteral("确认要从最近联系中删除 %1 吗?").arg(nick)});

    // The counters as the site's poll answers them.
    panel_->ShowCounters(FromQt(nick), FromQt(nick), FromQt(nick));
    for (const int id : {kMailCount, kVisitorCount, kTaskCount}) {
        const QLabel* counter = Counter(id);
        EXPECT_EQ(DisplayedText(counter->textFormat(), counter->text()), nick) << id;
    }
}

TEST_F(ContactPanelTest, RecentMenuOpensPagesAndRemovesTheChatEverywhere) {
    std::vector<QString> asked;
    hooks_.runModal = [&](QDialog& dialog) {
        asked.push_back(static_cast<QMessageBox&>(dialog).text());
        return static_cast<int>(QMessageBox::Yes);
    };
    LogIn();
    panel_->findChild<QTabBar*>(QString::number(kTabs))->setCurrentIndex(1);
    CLastChatTreeCtrl* recent = panel_->RecentTree();
    QTreeWidgetItem* top = recent->topLevelItem(0);
    const std::string jid = recent->FindRow(top)->jid;
    const std::string uid = UserPart(jid);
    QTest::mousePress(recent->viewport(), Qt::RightButton, {},
                      recent->visualItemRect(top).center());
    panel_->ContextMenu()->hide();

    panel_->OnMenuCommand(kCmdProfile);
    panel_->OnMenuCommand(kCmdReport);
    ASSERT_GE(opened_.size(), 2u);
    EXPECT_NE(opened_[opened_.size() - 2].find("page=profile_view&prof_id=" + uid),
              std::string::npos);
    EXPECT_NE(opened_.back().find("page=report_abuse&about_id=" + uid), std::string::npos);

    panel_->OnMenuCommand(kCmdRemoveRecent);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("确认要从最近联系中删除 ")));
    EXPECT_FALSE(recent->FindRow(jid));
    ASSERT_TRUE(RestCall::WaitUntilIdle(5s));
    for (const Member& m : site_->Site().Database().ChatList(DemoAccount::kUid)) {
        EXPECT_NE(std::to_string(m.uid), uid);
    }
    // Put it back for the other tests.
    site_->Site().Database().SetChatListed(DemoAccount::kUid, std::stoi(uid), true);
}

}  // namespace

namespace {

TEST_F(ContactPanelTest, AFailedListIsAskedForAgainAfterAGrowingPause) {
    // Two malformed answers: the collection is asked for again after 1 s, then after 2 s.
    Fault fault;
    fault.body = Fault::Body::kMalformed;
    fault.times = 2;
    site_->Site().Faults().Set("collection.getCollectionList", fault);
    QElapsedTimer clock;
    clock.start();
    LogIn();
    EXPECT_GE(clock.elapsed(), 2900);
    EXPECT_EQ(panel_->CartTree()->Rows().size(),
              site_->Site().Database().Cart(DemoAccount::kUid).size());
    site_->Site().Faults().Clear();
}

// A recent partner's chat opened while the site answers no list or user info carries the
// jid as its name; once the chat list comes, the window takes the member's name.
TEST_F(ContactPanelTest, AChatOpenedBeforeTheListsTakesTheNameWhenTheyCome) {
    const std::string jid = MakeJid("10004");
    store_->LastChat().Add(LastChatEntry{now_, "10004", "hi", true});
    Fault fault;
    fault.status = 500;
    site_->Site().Faults().Set("chat.getChatList", fault);
    site_->Site().Faults().Set("users.getInfo", fault);
    StartLogIn();
    ASSERT_TRUE(panel_->RecentTree()->FindRow(jid));
    ASSERT_TRUE(RestCall::WaitUntilIdle(5s));
    IChatWnd* window = session_->Chats().Open(jid);
    ASSERT_NE(window, nullptr);
    auto* chat = dynamic_cast<CMessageDlg*>(static_cast<ChatController*>(window)->View());
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->windowTitle(), ToQt(jid + "(10004)"));

    // Only the chat list comes back: user info stays unanswered.
    site_->Site().Faults().Clear();
    site_->Site().Faults().Set("users.getInfo", fault);
    const Member member = SeededMember(jid);
    const QString title = QString::fromStdString(member.name + "(10004)");
    EXPECT_TRUE(WaitFor([&] { return chat->windowTitle() == title; }, 10000))
        << chat->windowTitle().toStdString();
    EXPECT_EQ(ToQt(session_->Contacts().NameOf(jid)), Expected(member));
    site_->Site().Faults().Clear();
}

TEST_F(ContactPanelTest, WithoutItsPluginTheNewsFeedTabShowsANoteInstead) {
    hooks_.pluginFolder = site_->Folder();  // holds no plugin
    LogIn();
    QTabBar* tabs = panel_->findChild<QTabBar*>(QString::number(kTabs));
    tabs->setCurrentIndex(3);
    auto* note = qobject_cast<QLabel*>(panel_->NewsFeed());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("无法加载动态页面"));
    EXPECT_TRUE(note->isVisible());
    tabs->setCurrentIndex(0);
    EXPECT_FALSE(note->isVisible());
    panel_->OnLoginLost();
}

TEST_F(ContactPanelTest, SettingsSearchesAgainOnlyForAChangedCondition) {
    LogIn();
    ASSERT_TRUE(WaitFor([&] { return Button(kRefresh)->isEnabled(); }));
    struct Case {
        bool tickOnline;
        bool searches;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        // The dialog runs modally; it is answered from inside its own event loop.
        QTimer::singleShot(0, [c] {
            auto* dialog = qobject_cast<CSearchUsersDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (c.tickOnline) {
                FindControl<QCheckBox>(dialog, CSearchUsersDlg::kOnline)->setChecked(true);
            }
            FindControl<QPushButton>(dialog, ids::kIdOk)->click();
        });
        Button(kSearchSettings)->click();
        // A search keeps the paging row disabled until it answers.
        EXPECT_EQ(Button(kRefresh)->isEnabled(), !c.searches) << c.tickOnline;
        ASSERT_TRUE(WaitFor([&] { return Button(kRefresh)->isEnabled(); }));
    }
    SearchCondition stored;
    ASSERT_TRUE(store_->Search().Load(stored));
    EXPECT_EQ(stored.Online, 1);
}

}  // namespace
