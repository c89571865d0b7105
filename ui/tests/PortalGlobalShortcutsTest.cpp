// The boss key where the desktop lets no client grab a key: proposed to the desktop's
// global-shortcuts portal (played by a test service on a bus of the test's own), whose
// reported presses reach the main window's handler; without the portal it is unavailable.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <vector>

#include "ui/app/PortalGlobalShortcuts.h"
#include "ui/mainwindow/CMainDlg.h"
#include "ui/tests/TestDesktopService.h"

namespace {

constexpr int kWaitMs = 5000;

TEST(PortalGlobalShortcutsTest, TheKeyIsProposedToTheDesktopAndItsPressesArrive) {
    // Starts the portal script on a private bus; Ready() is false without a session bus or its
    // Python modules, and the test is then skipped.
    const TestDesktopService portal("portal_service.py", {});
    if (!portal.Ready()) {
        GTEST_SKIP() << "no session bus or test portal (dbus, python3-dbus, python3-gi)";
    }
    std::vector<int> pressed;
    // The first lambda supplies the bus to talk to; the second receives the id of each shortcut
    // reported as pressed.
    PortalGlobalShortcuts keys([&] { return portal.Bus(); },
                               [&](int id) { pressed.push_back(id); });
    // Becomes true only after the portal is found on the bus, so it is polled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.Available(); }, kWaitMs));
    // 0 means the registration was accepted.
    EXPECT_EQ(keys.Register(kBossHotKeyId, kHotKeyModControl | kHotKeyModAlt, 'Z'), 0);
    // Waits until the service has recorded one bind request, whose JSON is checked below.
    ASSERT_TRUE(portal.WaitForRecorded(1));
    const QJsonObject bound = portal.Recorded().front();
    // The shortcut is bound in a session the client created itself.
    EXPECT_TRUE(bound["own_session"].toBool());
    const QJsonObject shortcut = bound["shortcuts"].toArray().at(0).toObject();
    EXPECT_EQ(shortcut["trigger"].toString(), QStringLiteral("CTRL+ALT+Z"));
    EXPECT_EQ(shortcut["description"].toString(), QStringLiteral("显示或隐藏Veloria网桌面"));

    // Asks the service to report a press of the bound shortcut's id, as the desktop would.
    const auto press = [&] {
        portal.Call(QStringLiteral("org.freedesktop.portal.Desktop"),
                    QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("Press"),
                    {shortcut["id"].toString()});
    };
    press();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pressed.empty(); }, kWaitMs));
    EXPECT_EQ(pressed, std::vector<int>{kBossHotKeyId});

    // After Unregister a press must no longer reach the handler. The 200 ms wait lets any late
    // report arrive before the count is checked.
    keys.Unregister(kBossHotKeyId);
    press();
    QTest::qWait(200);
    EXPECT_EQ(pressed.size(), 1u);
}

TEST(PortalGlobalShortcutsTest, WithoutThePortalTheKeyIsUnavailable) {
    // Only a notification service is on the bus, so no portal can be found.
    const TestDesktopService notificationsOnly("notification_service.py", {});
    if (!notificationsOnly.Ready()) {
        GTEST_SKIP() << "no session bus or test service (dbus, python3-dbus, python3-gi)";
    }
    PortalGlobalShortcuts keys([&] { return notificationsOnly.Bus(); }, [](int) {});
    // Gives the lookup time to conclude before Available() is checked.
    QTest::qWait(300);
    EXPECT_FALSE(keys.Available());
    // With no portal, Register refuses with kHotKeyNotSupported instead of 0.
    EXPECT_EQ(keys.Register(kBossHotKeyId, kHotKeyModAlt, 'Q'), kHotKeyNotSupported);
}

// Maps modifier bits and a key code to the portal's trigger text; a key it cannot name gives an
// empty string.
TEST(PortalGlobalShortcutsTest, TriggersInThePortalsWords) {
    const std::vector<std::tuple<unsigned, unsigned, const char*>> cases = {
        {kHotKeyModControl | kHotKeyModAlt, 'Z', "CTRL+ALT+Z"},
        {kHotKeyModShift, '7', "SHIFT+7"},
        {0, 116, "F5"},
        {kHotKeyModAlt, 32, ""},  // a key the boss key does not take
    };
    for (const auto& [modifiers, key, trigger] : cases) {
        EXPECT_EQ(PortalGlobalShortcuts::Trigger(modifiers, key), QString::fromUtf8(trigger));
    }
}

}  // namespace
