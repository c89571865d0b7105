// Notices and chat alerts through the desktop's notification service: a test service on a
// session bus of the test's own records every Notify and plays the member's "查看" (or a
// broken service: one that never answers, repeats actions, floods activation tokens).
// Without a service, our own pop-ups where they can be placed, the message box elsewhere;
// never more than three notices up at once.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTest>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/Jid.h"
#include "common/TextConv.h"
#include "settings/AppSettings.h"
#include "ui/controls/CHtmlCtrl.h"
#include "ui/notices/CBroadcastDlg.h"
#include "ui/notices/DesktopNotifications.h"
#include "ui/notices/NoticePopups.h"
#include "ui/tests/TestDesktopService.h"
#include "ui/tests/UiTestSupport.h"

namespace {

constexpr int kWaitMs = 5000;

// The test's bus with the test notification service on it.
class NotificationBed {
public:
    // options: more of the service's own, such as "--silent".
    explicit NotificationBed(const std::string& capabilities = "body,body-markup,actions",
                             const std::vector<std::string>& options = {})
        : service_("notification_service.py", WithCapabilities(capabilities, options)) {}
    bool Ready() const { return service_.Ready(); }

    std::unique_ptr<DesktopNotifications> Connect(
        std::chrono::milliseconds answerWithin = DesktopNotifications::kAnswerWithin) {
        QPixmap picture(48, 48);
        picture.fill(Qt::red);
        auto notifications = std::make_unique<DesktopNotifications>(
            [this] { return service_.Bus(); }, QIcon(picture), answerWithin);
        EXPECT_TRUE(QTest::qWaitFor([&] { return notifications->Available(); }, kWaitMs));
        return notifications;
    }
    // What the service was asked to show, oldest first.
    std::vector<QJsonObject> Shown() const { return Lines("summary"); }
    bool WaitForShown(size_t count) const {
        return QTest::qWaitFor([&] { return Shown().size() >= count; }, kWaitMs);
    }
    // The ids of the notifications the client closed, in order.
    std::vector<int> ClosedByClient() const {
        std::vector<int> closed;
        for (const QJsonObject& line : Lines("closed")) {
            closed.push_back(line["closed"].toInt());
        }
        return closed;
    }
    // The member chose an action of the notification id.
    void Invoke(int id, const QString& action) const {
        Call(QStringLiteral("Invoke"), {static_cast<uint>(id), action});
    }
    // The service sends the action times over.
    void Repeat(int id, const QString& action, int times) const {
        Call(QStringLiteral("Repeat"), {static_cast<uint>(id), action, static_cast<uint>(times)});
    }
    // Activation tokens of size bytes for count ids from first on.
    void FloodTokens(int first, int count, int size) const {
        Call(QStringLiteral("FloodTokens"),
             {static_cast<uint>(first), static_cast<uint>(count), static_cast<uint>(size)});
    }
    void CloseAll() const { Call(QStringLiteral("CloseAll"), {}); }

private:
    static std::vector<std::string> WithCapabilities(const std::string& capabilities,
                                                     std::vector<std::string> options) {
        options.push_back("--capabilities=" + capabilities);
        return options;
    }
    // The recorded lines that hold key.
    std::vector<QJsonObject> Lines(const char* key) const {
        std::vector<QJsonObject> lines = service_.Recorded();
        std::erase_if(lines, [key](const QJsonObject& line) { return !line.contains(key); });
        return lines;
    }
    void Call(const QString& method, const QVariantList& args) const {
        service_.Call(QStringLiteral("org.freedesktop.Notifications"),
                      QStringLiteral("/org/freedesktop/Notifications"), method, args);
    }

    TestDesktopService service_;
};

#define SKIP_WITHOUT_SERVICE(bed)                                                          \
    if (!(bed).Ready()) {                                                                  \
        GTEST_SKIP() << "no session bus or test service (dbus, python3-dbus, python3-gi)"; \
    }

struct NoticeBed {
    NoticeBed() {
        hooks.view.openUrl = [this](std::string_view url) {
            opened.emplace_back(url);
            return true;
        };
        hooks.availableArea = [] { return QRect(0, 0, 1280, 800); };
        desktop.settings = &settings;
        desktop.openMessageBox = [this] { ++messageBoxOpened; };
        desktop.openChat = [this](const std::string& id) { chats.push_back(id); };
    }

    AppSettings settings;
    NoticePopupHooks hooks;
    NoticeDesktop desktop;
    std::vector<std::string> opened;
    std::vector<std::string> chats;
    int messageBoxOpened = 0;
};

// Notices chosen for the desktop's service, which is the test service.
struct ServiceBed {
    explicit ServiceBed(const std::string& capabilities = "body,body-markup,actions")
        : service(capabilities) {
        if (service.Ready()) {
            notifications = service.Connect();
            bed.desktop.notifications = notifications.get();
            bed.settings.sysNotify = 1;
        }
    }

    NotificationBed service;
    NoticeBed bed;
    std::unique_ptr<DesktopNotifications> notifications;
};

const std::string kVisitorNotice = Utf8ToAnsi(
    "<p>您有新的访客 & 留言,<a href=\"http://www.veloria.com/visitor\">点击查看</a></p>");
const std::string kMailNotice =
    Utf8ToAnsi("<p>您有新邮件,<a href=\"http://www.veloria.com/mail\">点击查看</a></p>");

// The visitor and the mail notice, shown through the service; their ids.
std::pair<int, int> ShowTwoNotices(NoticePopups& notices, const NotificationBed& service) {
    notices.ShowNotice(kVisitorNotice, {});
    notices.ShowNotice(kMailNotice, {});
    EXPECT_TRUE(service.WaitForShown(2));
    const std::vector<QJsonObject> shown = service.Shown();
    return shown.size() < 2 ? std::pair{-1, -1}
                            : std::pair{shown[0]["id"].toInt(), shown[1]["id"].toInt()};
}

TEST(DesktopNotificationsTest, ANoticeGoesToTheServiceWithItsTextIconAndTheLinkAsAction) {
    ServiceBed serviceBed;
    SKIP_WITHOUT_SERVICE(serviceBed.service);
    NotificationBed& service = serviceBed.service;
    NoticeBed& bed = serviceBed.bed;
    NoticePopups notices(bed.hooks, bed.desktop);

    EXPECT_TRUE(notices.ShowNotice(kVisitorNotice, {}));
    ASSERT_TRUE(service.WaitForShown(1));
    const QJsonObject shown = service.Shown().front();
    EXPECT_EQ(shown["summary"].toString(), QStringLiteral("Veloria网桌面 消息提示"));
    // The service reads markup: the text is escaped, the site's tags are gone.
    EXPECT_EQ(shown["body"].toString(), QStringLiteral("您有新的访客 &amp; 留言,点击查看"));
    EXPECT_EQ(shown["actions"].toArray().size(), 4);
    EXPECT_TRUE(shown["actions"].toArray().contains(QStringLiteral("查看")));
    EXPECT_TRUE(shown["hints"].toArray().contains(QStringLiteral("image-data")));
    EXPECT_EQ(shown["image"].toArray().at(0).toInt(), 48);
    EXPECT_TRUE(notices.Open().empty());

    service.Invoke(shown["id"].toInt(), QStringLiteral("view"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bed.opened.empty(); }, kWaitMs));
    EXPECT_EQ(bed.opened, std::vector<std::string>{"http://www.veloria.com/visitor"});
    EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN"), QByteArray("test-token-1"));
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

TEST(DesktopNotificationsTest, AServiceWithoutMarkupOrActionsGetsPlainTextAndNoActions) {
    ServiceBed serviceBed("body");
    SKIP_WITHOUT_SERVICE(serviceBed.service);
    NotificationBed& service = serviceBed.service;
    NoticeBed& bed = serviceBed.bed;
    NoticePopups notices(bed.hooks, bed.desktop);
    EXPECT_TRUE(notices.ShowNotice(kVisitorNotice, {}));
    ASSERT_TRUE(service.WaitForShown(1));
    EXPECT_EQ(service.Shown().front()["body"].toString(),
              QStringLiteral("您有新的访客 & 留言,点击查看"));
    EXPECT_TRUE(service.Shown().front()["actions"].toArray().isEmpty());
}

// Where the notices go, by the member's choice, the service and whether our pop-ups can be
// placed (X11) or not (Wayland).
TEST(DesktopNotificationsTest, NoticesGoWhereTheDesktopAllows) {
    NotificationBed service;
    SKIP_WITHOUT_SERVICE(service);
    auto notifications = service.Connect();
    struct Case {
        const char* name;
        int sysNotify;
        bool withService;
        bool placesWindows;
        bool shown;
        bool popup;
    };
    const std::vector<Case> cases = {
        {"X11, not chosen", -1, true, true, true, true},
        {"X11, chosen", 1, true, true, true, false},
        {"X11, chosen, no service", 1, false, true, true, true},
        {"Wayland, as the desktop suits", -1, true, false, true, false},
        {"Wayland, refused", 0, true, false, false, false},
        {"Wayland, no service", -1, false, false, false, false},
    };
    size_t sent = 0;
    for (const Case& c : cases) {
        NoticeBed bed;
        bed.settings.sysNotify = c.sysNotify;
        bed.desktop.notifications = c.withService ? notifications.get() : nullptr;
        bed.desktop.placesWindows = c.placesWindows;
        NoticePopups notices(bed.hooks, bed.desktop);
        EXPECT_EQ(notices.ShowNotice(Utf8ToAnsi("<p>通知</p>"), {}), c.shown) << c.name;
        EXPECT_EQ(notices.Open().size(), c.popup ? 1u : 0u) << c.name;
        sent += c.shown && !c.popup ? 1 : 0;
        EXPECT_TRUE(service.WaitForShown(sent)) << c.name;
        EXPECT_EQ(service.Shown().size(), sent) << c.name;
    }
    EXPECT_FALSE(NoticesBySystem(AppSettings{}, true));
    EXPECT_TRUE(NoticesBySystem(AppSettings{}, false));
}

// 200 notices at once: three pop-ups and one summary that opens the message box, where
// the others wait; once they close, new notices come up again.
TEST(DesktopNotificationsTest, ABurstShowsThreePopupsAndSumsUpTheRest) {
    NoticeBed bed;
    NoticePopups notices(bed.hooks, bed.desktop);
    int shown = 0;
    for (int i = 0; i < 200; ++i) {
        shown +=
            notices.ShowNotice(Utf8ToAnsi("<p>通知 " + std::to_string(i) + "</p>"), {}) ? 1 : 0;
    }
    EXPECT_EQ(shown, NoticePopups::kMaxNotices);
    ASSERT_EQ(notices.Open().size(), 3u);
    ASSERT_NE(notices.Summary(), nullptr);
    EXPECT_EQ(notices.Waiting(), 197);
    EXPECT_TRUE(
        notices.Summary()->View()->toPlainText().contains(QStringLiteral("还有 197 条消息提示")));
    SaveScreenshot(*notices.Summary(), "notice-summary");

    QPointer<CBroadcastDlg> summary = notices.Summary();
    ClickText(*summary->View(), QStringLiteral("还有 197 条消息提示"));
    EXPECT_EQ(bed.messageBoxOpened, 1);
    EXPECT_TRUE(bed.opened.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return summary.isNull(); }, kWaitMs));
    EXPECT_EQ(notices.Waiting(), 0);
    for (CBroadcastDlg* popup : notices.Open()) {
        popup->close();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return notices.Open().empty(); }, kWaitMs));
    EXPECT_TRUE(notices.ShowNotice(Utf8ToAnsi("<p>新通知</p>"), {}));
}

TEST(DesktopNotificationsTest, ABurstToTheServiceKeepsThreeUpAndOneSummaryThatReplacesItself) {
    ServiceBed serviceBed;
    SKIP_WITHOUT_SERVICE(serviceBed.service);
    NotificationBed& service = serviceBed.service;
    NoticeBed& bed = serviceBed.bed;
    NoticePopups notices(bed.hooks, bed.desktop);
    for (int i = 0; i < 6; ++i) {
        notices.ShowNotice(Utf8ToAnsi("<p>通知 " + std::to_string(i) + "</p>"), {});
    }
    // The summary sent while the first one was still unanswered waits for its id, so it
    // replaces that one instead of stacking up.
    ASSERT_TRUE(service.WaitForShown(5));
    QTest::qWait(200);
    const std::vector<QJsonObject> shown = service.Shown();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[3]["body"].toString(), QStringLiteral("还有 1 条消息提示"));
    EXPECT_EQ(shown[4]["body"].toString(), QStringLiteral("还有 3 条消息提示"));
    EXPECT_EQ(shown[4]["replaces"].toInt(), shown[3]["id"].toInt());
    service.Invoke(shown[4]["id"].toInt(), QStringLiteral("default"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bed.messageBoxOpened == 1; }, kWaitMs));
    EXPECT_EQ(notices.Waiting(), 0);

    service.CloseAll();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return serviceBed.notifications->Outstanding() == 0; }, kWaitMs));
    EXPECT_TRUE(notices.ShowNotice(Utf8ToAnsi("<p>新通知</p>"), {}));
    EXPECT_TRUE(service.WaitForShown(6));
}

TEST(DesktopNotificationsTest, ChatMailIsAnnouncedWithTheSenderAndViewOpensTheChat) {
    ServiceBed serviceBed;
    SKIP_WITHOUT_SERVICE(serviceBed.service);
    NotificationBed& service = serviceBed.service;
    NoticeBed& bed = serviceBed.bed;
    NoticePopups notices(bed.hooks, bed.desktop);
    notices.AlertChat(MakeJid("10002"), Utf8ToAnsi("小美"), Utf8ToAnsi("你好<br>在吗"));
    notices.AlertChat(MakeJid("10003"), "", "hi");
    bed.settings.chatNotify = 0;
    notices.AlertChat(MakeJid("10004"), "", "unseen");
    ASSERT_TRUE(service.WaitForShown(2));
    QTest::qWait(200);
    const std::vector<QJsonObject> shown = service.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]["summary"].toString(), QStringLiteral("小美"));
    EXPECT_EQ(shown[0]["body"].toString(), QStringLiteral("你好\n在吗"));
    EXPECT_EQ(shown[1]["summary"].toString(), QStringLiteral("10003"));
    service.Invoke(shown[0]["id"].toInt(), QStringLiteral("view"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bed.chats.empty(); }, kWaitMs));
    EXPECT_EQ(bed.chats, std::vector<std::string>{"10002"});
    qunsetenv("XDG_ACTIVATION_TOKEN");

    // The viewed alert closed with its "查看"; more mail from a sender replaces that
    // sender's open alert: a burst is one per sender.
    bed.settings.chatNotify = 1;
    notices.AlertChat(MakeJid("10003"), "", "again");
    ASSERT_TRUE(service.WaitForShown(3));
    EXPECT_EQ(service.Shown()[2]["replaces"].toInt(), shown[1]["id"].toInt());
    EXPECT_EQ(service.ClosedByClient(), std::vector<int>{shown[0]["id"].toInt()});
}

// A service that takes notices and never answers: each one it was handed comes back once
// the wait for the answer is over, in a pop-up where one can be placed and to the message
// box (the caller's unshown) elsewhere, with the summary of the ones that waited meanwhile.
TEST(DesktopNotificationsTest, NoticesAHungServiceNeverAnswersAreShownAnotherWay) {
    struct Case {
        const char* name;
        bool placesWindows;
        size_t popups;
        int unshown;
    };
    const std::vector<Case> cases = {{"X11", true, 3, 0}, {"Wayland", false, 0, 3}};
    for (const Case& c : cases) {
        NotificationBed service("body,body-markup,actions", {"--silent"});
        SKIP_WITHOUT_SERVICE(service);
        auto notifications = service.Connect(std::chrono::milliseconds(300));
        NoticeBed bed;
        bed.settings.sysNotify = 1;
        bed.desktop.notifications = notifications.get();
        bed.desktop.placesWindows = c.placesWindows;
        NoticePopups notices(bed.hooks, bed.desktop);
        int refused = 0;
        int unshown = 0;
        for (int i = 0; i < 13; ++i) {
            const bool taken = notices.ShowNotice(
                Utf8ToAnsi("<p>通知 " + std::to_string(i) + "</p>"), [&unshown] { ++unshown; });
            refused += taken ? 0 : 1;
        }
        // The three taken ones hold their places while the service is asked.
        EXPECT_EQ(refused, 10) << c.name;
        ASSERT_TRUE(service.WaitForShown(4)) << c.name;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return notifications->Outstanding() == 0 && notices.Open().size() == c.popups &&
                       unshown == c.unshown;
            },
            kWaitMs))
            << c.name << ": " << notices.Open().size() << " pop-ups, " << unshown << " unshown";
        EXPECT_EQ(notices.Summary() != nullptr, c.placesWindows) << c.name;
    }
}

// A broken service repeats "查看" a thousand times: the link opens once and the
// notification is closed.
TEST(DesktopNotificationsTest, ViewActsOnceAndClosesTheNotification) {
    ServiceBed serviceBed;
    SKIP_WITHOUT_SERVICE(serviceBed.service);
    NotificationBed& service = serviceBed.service;
    NoticeBed& bed = serviceBed.bed;
    NoticePopups notices(bed.hooks, bed.desktop);
    const auto [visitor, mail] = ShowTwoNotices(notices, service);
    ASSERT_GE(visitor, 0);
    service.Repeat(visitor, QStringLiteral("view"), 1000);
    // The service's signals come in order: once the second one is seen, so are the repeats.
    service.Invoke(mail, QStringLiteral("default"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bed.opened.size() >= 2; }, kWaitMs));
    EXPECT_EQ(bed.opened, (std::vector<std::string>{"http://www.veloria.com/visitor",
                                                    "http://www.veloria.com/mail"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return service.ClosedByClient().size() >= 2; }, kWaitMs));
    EXPECT_EQ(service.ClosedByClient(), (std::vector<int>{visitor, mail}));
    EXPECT_EQ(serviceBed.notifications->Outstanding(), 0);
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

// Tokens for twenty thousand ids the service names at will: only the one of our open
// notification is kept, and it goes when the notification closes.
TEST(DesktopNotificationsTest, ActivationTokensAreKeptOnlyForOurOpenNotifications) {
    ServiceBed serviceBed;
    SKIP_WITHOUT_SERVICE(serviceBed.service);
    NotificationBed& service = serviceBed.service;
    NoticeBed& bed = serviceBed.bed;
    DesktopNotifications& desktop = *serviceBed.notifications;
    NoticePopups notices(bed.hooks, bed.desktop);
    const auto [visitor, mail] = ShowTwoNotices(notices, service);
    ASSERT_GE(visitor, 0);
    service.FloodTokens(visitor, 20000, 256);
    service.Invoke(mail, QStringLiteral("view"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bed.opened.empty(); }, kWaitMs));
    EXPECT_EQ(desktop.ActivationTokensKept(), 1);
    service.CloseAll();
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop.Outstanding() == 0; }, kWaitMs));
    EXPECT_EQ(desktop.ActivationTokensKept(), 0);
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

}  // namespace
