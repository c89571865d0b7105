// The real client on the desktops members run, against the site stand-in: natively on
// Wayland (weston's headless backend) with the desktop's notification service, and on an X
// display with a window manager, without a tray (nothing may hide the main window for good;
// a second start brings it back) and with one (the window hides to the tray).
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devsite/DevSite.h"
#include "devsite/MemberSeeder.h"
#include "platform/ProfileFile.h"
#include "tests/support/IsolatedUserFolders.h"
#include "tests/support/PollUntil.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/WaylandDisplay.h"
#include "ui/tests/RunningClient.h"
#include "ui/tests/TestDesktopService.h"
#include "ui/tests/desktop/SiteWithClient.h"
#include "ui/tests/desktop/XDesktop.h"

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kWait(15000);

testing::Environment* const kIsolated = testing::AddGlobalTestEnvironment(new IsolatedUserFolders);

void KeepPicture(const std::string& path, const std::string& as) {
    const QImage shot(QString::fromStdString(path));
    if (!shot.isNull()) {
        const std::string folder = LUMORA_BINARY_DIR "/screenshots/";
        std::filesystem::create_directories(folder);
        shot.save(QString::fromStdString(folder + as + ".png"));
    }
}

void KeepScreenshot(const RunningClient& client, const std::string& name, const std::string& as) {
    KeepPicture(client.Screenshot(name), as);
}

// The notification service of the test, on a bus of its own, recording what it shows.
class NotificationService {
public:
    NotificationService() : service_("notification_service.py", {}) {}
    bool Ready() const { return service_.Ready(); }
    const std::string& BusAddress() const { return service_.BusAddress(); }
    // A notification whose body holds text has been shown.
    bool WaitForBody(const QString& text) const {
        return PollUntil(
            [&] {
                const auto shown = service_.Recorded();
                return std::any_of(shown.begin(), shown.end(), [&](const QJsonObject& one) {
                    return one["body"].toString().contains(text);
                });
            },
            kWait);
    }

private:
    TestDesktopService service_;
};

// The GL drivers a process has mapped: Mesa's EGL and GLX vendors, its DRI drivers, its
// dispatch and buffer libraries and the compiler they load. (Qt's GUI library links the
// small GL dispatch stubs of every desktop; those are not drivers.)
std::vector<std::string> MappedGlDrivers(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> drivers;
    for (std::string line; std::getline(maps, line);) {
        for (const char* driver : {"_mesa.so", "_dri.so", "libLLVM", "libglapi", "libgbm"}) {
            if (line.find(driver) != std::string::npos) {
                drivers.push_back(line.substr(line.find('/')));
                break;
            }
        }
    }
    return drivers;
}

// The frame margins the client saved beside a screenshot (left top right bottom).
std::vector<int> FrameMargins(const RunningClient& client, const std::string& name) {
    std::ifstream file(client.Screenshot(name) + ".frame");
    std::vector<int> margins;
    for (int value = 0; file >> value;) {
        margins.push_back(value);
    }
    return margins;
}

TEST(WaylandTest, TheClientLogsInOpensAChatReceivesMailShowsANoticeAndEnds) {
    const WaylandDisplay wayland;
    if (wayland.Socket().empty()) {
        GTEST_SKIP() << "weston could not be started (packages weston, qt6-wayland)";
    }
    const NotificationService notifications;
    ASSERT_TRUE(notifications.Ready()) << "dbus-daemon, python3-dbus and python3-gi are needed";
    SiteWithClient site;
    std::string error;
    ASSERT_TRUE(site.Start(&error)) << error;

    const RunningClient client(
        site.Folder(), {"?uid=10002"},
        {{"QT_QPA_PLATFORM", "wayland"},
         {"WAYLAND_DISPLAY", wayland.RuntimeFolder() + "/" + wayland.Socket()},
         {"DBUS_SESSION_BUS_ADDRESS", notifications.BusAddress()}});
    ASSERT_GT(client.Pid(), 0);
    EXPECT_TRUE(client.Saved("main-login.png"));
    ASSERT_TRUE(SiteWithClient::LoggedIn());
    EXPECT_TRUE(client.Saved("main-logged-in.png"));
    // weston draws no title bars: Qt draws them, and needs no GL driver for that.
    const std::vector<int> margins = FrameMargins(client, "main-logged-in.png");
    ASSERT_EQ(margins.size(), 4u);
    EXPECT_GT(margins[1], 10) << "no title bar";
    EXPECT_EQ(MappedGlDrivers(client.Pid()), std::vector<std::string>{});
    const TempFolder shots;
    KeepPicture(wayland.Screenshot(shots.Path()), "wayland-desktop");

    // Mail from a member whose window is not the one in use is announced by the desktop.
    ASSERT_TRUE(site.Site().AddMail(10003, DemoAccount::kUid, "你好,在吗"));
    EXPECT_TRUE(notifications.WaitForBody(QStringLiteral("你好,在吗")));
    // A notice of the site goes to the notification service (Wayland's own way).
    ASSERT_TRUE(site.Site().PushNotice(DemoAccount::kUid, "<p>您有新的访客</p>", false));
    EXPECT_TRUE(notifications.WaitForBody(QStringLiteral("您有新的访客")));
    // The chat window that "?uid=" opened.
    EXPECT_TRUE(client.Saved("window-0.png"));

    EXPECT_TRUE(client.End());
    KeepScreenshot(client, "main-logged-in.png", "wayland-main-logged-in");
    KeepScreenshot(client, "window-0.png", "wayland-chat-window");
}

// A desktop whose panel shows StatusNotifierItems (Wayland desktops, KDE) lists the client's
// tray item by its title: the product's name, as the menu entry has it.
TEST(StatusNotifierTest, TheTrayItemIsTitledWithTheProductsName) {
    const WaylandDisplay wayland;
    if (wayland.Socket().empty()) {
        GTEST_SKIP() << "weston could not be started (packages weston, qt6-wayland)";
    }
    const TestDesktopService watcher("status_notifier_watcher.py", {});
    ASSERT_TRUE(watcher.Ready()) << "dbus-daemon, python3-dbus and python3-gi are needed";
    SiteWithClient site;
    std::string error;
    ASSERT_TRUE(site.Start(&error)) << error;

    const RunningClient client(
        site.Folder(), {},
        {{"QT_QPA_PLATFORM", "wayland"},
         {"WAYLAND_DISPLAY", wayland.RuntimeFolder() + "/" + wayland.Socket()},
         {"DBUS_SESSION_BUS_ADDRESS", watcher.BusAddress()}});
    ASSERT_GT(client.Pid(), 0);
    ASSERT_TRUE(PollUntil([&] { return !watcher.Recorded().empty(); }, kWait));
    const QJsonObject item = watcher.Recorded().front();
    EXPECT_EQ(item["error"].toString().toStdString(), "");
    EXPECT_EQ(item["title"].toString().toStdString(), "Veloria网桌面");
    EXPECT_TRUE(client.End());
}

class NoTrayTest : public testing::Test {
protected:
    void StartClient(const XDesktop& desktop) {
        std::string error;
        ASSERT_TRUE(site_.Start(&error)) << error;
        // The member said once how the close button behaves: to the tray.
        site_.Set("CloseHint", 0);
        site_.Set("CloseMode", 0);
        client_ = std::make_unique<RunningClient>(
            site_.Folder(), std::vector<std::string>{},
            RunningClient::Environment{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", desktop.Display()}});
        ASSERT_TRUE(SiteWithClient::LoggedIn());
        ASSERT_TRUE(PollUntil([&] { return !desktop.MainWindow(client_->Pid()).empty(); }, kWait));
        window_ = desktop.MainWindow(client_->Pid());
        ASSERT_TRUE(desktop.WaitForState(window_, "Normal"));
    }

    SiteWithClient site_;
    std::unique_ptr<RunningClient> client_;
    std::string window_;
};

TEST_F(NoTrayTest, MinimiseAndCloseLeaveTheWindowOnTheTaskBarAndASecondStartBringsItBack) {
    const XDesktop desktop(false);
    if (!desktop.Ready()) {
        GTEST_SKIP() << "Xvfb with openbox could not be started";
    }
    StartClient(desktop);

    desktop.Tool({"xdotool", "windowminimize", window_});
    EXPECT_TRUE(desktop.WaitForState(window_, "Iconic"));
    std::this_thread::sleep_for(milliseconds(1500));  // the client's own reaction
    EXPECT_EQ(desktop.State(window_), "Iconic") << "the window was withdrawn";

    // A second start from the menu: it hands over and ends; the window comes back.
    const ProgramRun second = RunProgram({"env", "DISPLAY=" + desktop.Display(),
                                          "QT_QPA_PLATFORM=xcb", site_.Folder() + "lumora_talk"});
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_TRUE(desktop.WaitForState(window_, "Normal"));

    desktop.Tool({"wmctrl", "-i", "-c", window_});
    EXPECT_TRUE(desktop.WaitForState(window_, "Iconic"));
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_EQ(desktop.State(window_), "Iconic") << "the window was withdrawn";
    EXPECT_TRUE(client_->End());
}

TEST_F(NoTrayTest, WithATrayHostMinimiseHidesTheWindowToTheTray) {
    const XDesktop desktop(true);
    if (!desktop.Ready()) {
        GTEST_SKIP() << "Xvfb with openbox and trayer could not be started";
    }
    StartClient(desktop);
    // The host may take the icon a moment after the window shows (the client's one-second
    // step adds it once it sees the host): only a docked icon makes hiding safe.
    ASSERT_TRUE(PollUntil([&] { return desktop.TrayHoldsIconOf("lumora_talk"); }, kWait));
    desktop.Tool({"xdotool", "windowminimize", window_});
    EXPECT_TRUE(desktop.WaitForState(window_, ""));
    EXPECT_TRUE(client_->End());
}

// When the X server ends under it, the client ends as on SIGTERM: the exit sequence runs,
// the settings are saved with the clean-exit mark, and the status is 0.
TEST(DisplayGoneTest, TheEndOfTheXServerEndsTheClientLikeSigterm) {
    auto display = std::make_unique<VirtualDisplay>();
    if (display->Name().empty()) {
        GTEST_SKIP() << "Xvfb could not be started";
    }
    SiteWithClient site;
    std::string error;
    ASSERT_TRUE(site.Start(&error)) << error;
    const RunningClient client(
        site.Folder(), {},
        RunningClient::Environment{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display->Name()}});
    ASSERT_TRUE(SiteWithClient::LoggedIn());
    ASSERT_TRUE(client.Saved("main-logged-in.png"));
    ProfileFile(site.Folder() + "setup.ini").WriteInt("setup", "x", -1);

    display.reset();
    EXPECT_TRUE(client.EndsCleanly());
    const ProfileFile setup(site.Folder() + "setup.ini");
    EXPECT_EQ(setup.GetInt("im", "run", -1), 0);
    EXPECT_NE(setup.GetInt("setup", "x", -1), -1) << "the window's place was not saved";
}

}  // namespace
