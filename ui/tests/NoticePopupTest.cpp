// The notice pop-up: its corner on the free area of the screen, its own lifetime, the
// link that closes it, the close box and the member's active window that keeps the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextBrowser>
#include <string>
#include <vector>

#include "common/TextConv.h"
#include "ui/controls/CHtmlCtrl.h"
#include "ui/notices/CBroadcastDlg.h"
#include "ui/notices/NoticePopups.h"
#include "ui/tests/UiTestSupport.h"
#include "widgets/DialogUnits.h"

namespace {

// Upper bound for every qWaitFor below; a wait that runs out fails its assertion instead of
// blocking the run.
constexpr int kWaitMs = 5000;
// The whole screen with no panels, used when a case names no other free area.
const QRect kScreen(0, 0, 1280, 800);

// Hooks for NoticePopups that record each requested URL instead of opening one, report a fixed
// free screen area and set each pop-up's lifetime.
struct PopupBed {
    explicit PopupBed(QRect available = kScreen, int lifetimeMs = 60000) {
        // The lambda captures this, so a copy or move of the bed would leave the hooks writing
        // into the original's opened; each bed stays where it was built.
        hooks.view.openUrl = [this](std::string_view url) {
            opened.emplace_back(url);
            return true;
        };
        hooks.availableArea = [available] { return available; };
        hooks.lifetimeMs = lifetimeMs;
    }

    NoticePopupHooks hooks;
    std::vector<std::string> opened;
};

// The pop-up's frame is right-aligned to the free area and its bottom edge sits 2 pixels above the
// area's bottom edge. With a 40-pixel bottom panel the area's bottom() is 759, so the frame's
// bottom must be 757.
TEST(NoticePopupTest, SitsInTheCornerThePanelsLeaveFree) {
    struct Case {
        const char* panel;
        QRect available;
    };
    const std::vector<Case> cases = {
        {"none", kScreen},
        {"bottom", QRect(0, 0, 1280, 800 - 40)},
        {"right", QRect(0, 0, 1280 - 64, 800)},
        {"top and left", QRect(48, 28, 1280 - 48, 800 - 28)},
    };
    // A fresh bed and NoticePopups per case, so an earlier pop-up cannot shift the next one's
    // place.
    for (const Case& c : cases) {
        PopupBed bed(c.available);
        NoticePopups popups(bed.hooks);
        popups.ShowNotice(Utf8ToAnsi("<p>通知</p>"), {});
        ASSERT_EQ(popups.Open().size(), 1u);
        const QRect frame = popups.Open().front()->frameGeometry();
        EXPECT_EQ(frame.right(), c.available.right()) << c.panel;
        EXPECT_EQ(frame.bottom(), c.available.bottom() - 2) << c.panel;
        EXPECT_EQ(popups.Open().front()->size(), DluSize(162, 55));
    }
    // x = 1024 - 250 = 774, and y = 738 - 110 - 2 = 626. That puts the right edge at 1023 and the
    // bottom at 735.
    EXPECT_EQ(CBroadcastDlg::CornerFor(QRect(0, 0, 1024, 738), QSize(250, 110)), QPoint(774, 626));
}

// Each pop-up's lifetime counts from its own creation, not from the first one's, and a later
// pop-up does not cut an earlier one short.
TEST(NoticePopupTest, EachPopupClosesItsOwnLifetimeAfterItWasMade) {
    // Long enough that a stalled test thread still makes the second before the first ends.
    constexpr int kLifetimeMs = 1500;
    PopupBed bed(kScreen, kLifetimeMs);
    NoticePopups popups(bed.hooks);
    QElapsedTimer clock;
    clock.start();
    popups.ShowNotice(Utf8ToAnsi("<p>第一条</p>"), {});
    // A QPointer becomes null once the pop-up is destroyed, which is how the waits below see it
    // close.
    QPointer<CBroadcastDlg> first = popups.Open().back();
    // The second pop-up is made at about 750 ms, halfway through the first one's life.
    QTest::qWait(kLifetimeMs / 2);
    const qint64 secondMade = clock.elapsed();
    popups.ShowNotice(Utf8ToAnsi("<p>第二条</p>"), {});
    QPointer<CBroadcastDlg> second = popups.Open().back();
    ASSERT_FALSE(first.isNull());
    ASSERT_EQ(popups.Open().size(), 2u);
    // A second pop-up takes the same corner and lies over the first rather than stacking beside
    // it.
    EXPECT_EQ(first->frameGeometry().topLeft(), second->frameGeometry().topLeft());
    SaveScreenshot(*second, "notice-popup-second");

    qint64 firstClosed = -1;
    bool secondOpenThen = false;
    // Runs when the first pop-up is destroyed: it records when that happened and whether the
    // second was still showing.
    QObject::connect(first, &QObject::destroyed, [&] {
        firstClosed = clock.elapsed();
        secondOpenThen = !second.isNull() && second->isVisible();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, kWaitMs));
    // Allows 10% slack for timer jitter: at least 1350 of the 1500 ms.
    EXPECT_GE(firstClosed, kLifetimeMs * 9 / 10);
    EXPECT_TRUE(secondOpenThen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.isNull(); }, kWaitMs));
    // Measured from secondMade, so this fails if the second pop-up ended on the first one's
    // schedule.
    EXPECT_GE(clock.elapsed() - secondMade, kLifetimeMs * 9 / 10);
    EXPECT_TRUE(popups.Open().empty());
}

TEST(NoticePopupTest, AFollowedLinkOpensTheBrowserAndClosesThePopupAtOnce) {
    PopupBed bed;
    NoticePopups popups(bed.hooks);
    popups.ShowNotice(Utf8ToAnsi("<p>您有新的访客,<a href=\"http://www.veloria.com/visitor\" "
                                 "target=\"_blank\">点击查看</a></p>"),
                      {});
    QPointer<CBroadcastDlg> popup = popups.Open().front();
    // Waits until the window is on screen, so ClickText hits drawn text.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    SaveScreenshot(*popup, "notice-popup-link");
    ClickText(*popup->View(), QStringLiteral("点击查看"));
    // The link is handed to the hook exactly once and unchanged.
    EXPECT_EQ(bed.opened, std::vector<std::string>{"http://www.veloria.com/visitor"});
    // The pop-up is destroyed after the link opens, not merely hidden.
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, kWaitMs));
}

TEST(NoticePopupTest, TheCloseBoxClosesIt) {
    PopupBed bed;
    NoticePopups popups(bed.hooks);
    popups.ShowNotice(Utf8ToAnsi("<p>通知</p>"), {});
    QPointer<CBroadcastDlg> popup = popups.Open().front();
    popup->close();
    // close() ends in destruction, since the QPointer turns null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, kWaitMs));
}

// Showing pop-ups must not take activation or keyboard focus from the member's window.
TEST(NoticePopupTest, TheMembersActiveWindowKeepsTheFocus) {
    QWidget member;
    auto* edit = new QLineEdit(&member);
    member.show();
    member.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&member));
    edit->setFocus();
    // Lets the focus change take effect before it is checked.
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), edit);

    PopupBed bed;
    NoticePopups popups(bed.hooks);
    popups.ShowNotice(Utf8ToAnsi("<p>通知</p>"), {});
    popups.ShowNotice(Utf8ToAnsi("<p>又一条通知</p>"), {});
    // Gives the two pop-ups time to steal activation if they were going to.
    QTest::qWait(100);
    EXPECT_EQ(QApplication::activeWindow(), &member);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    for (CBroadcastDlg* popup : popups.Open()) {
        EXPECT_TRUE(popup->isVisible());
        // These stay-on-top Tool windows are the flags under which showing them leaves the active
        // window alone.
        EXPECT_TRUE(popup->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(popup->windowFlags().testFlag(Qt::Tool));
        EXPECT_EQ(popup->windowTitle(), QStringLiteral("Veloria网桌面 消息提示"));
    }
}

}  // namespace
