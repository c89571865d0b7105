// The updater of an installed program on an X display of its own, with PackageKit played by
// a stand-in (packagekit_standin.py) on a private bus that stands in for the system bus: the
// offer, the transactions asked in their order, the progress window and the outcome.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <fstream>
#include <memory>

#include "platform/ProcessList.h"
#include "tests/support/SessionBus.h"
#include "tests/support/VirtualDisplay.h"
#include "updater/CMainDlg.h"
#include "updater/QtPackageKit.h"
#include "updater/QtUpdaterHost.h"
#include "updater/ResourceIds.h"
#include "updater/Updater.h"
#include "updater/tests/UpdateArea.h"
#include "updater/tests/WindowPicture.h"

extern char** environ;

namespace {

constexpr int kWaitMs = 15000;

// The application on Xvfb for the whole program; without Xvfb every test skips.
class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        display_ = std::make_unique<VirtualDisplay>();
        if (display_->Name().empty())
            return;
        setenv("DISPLAY", display_->Name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override {
        app_.reset();
        display_.reset();
    }
    static bool Up() { return QApplication::instance() != nullptr; }

private:
    int argc_ = 1;
    char name_[24] = "updater_packagekit_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<VirtualDisplay> display_;
    std::unique_ptr<QApplication> app_;
};
[[maybe_unused]] const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// PackageKit on a bus of the test's own; it records every call, one line each.
class PackageKitStandIn {
public:
    explicit PackageKitStandIn(const std::string& update) {
        if (bus_.Address().empty())
            return;
        service_ = std::make_unique<ServerProcess>(
            std::vector<std::string>{
                "/usr/bin/python3",
                LUMORA_SOURCE_DIR "/updater/tests/packagekit/packagekit_standin.py", "--record",
                Record(), "--ready-fd={ready}", "--update", update, "--hold", Hold()},
            ServerProcess::Environment{{"DBUS_SYSTEM_BUS_ADDRESS", bus_.Address()},
                                       {"PYTHONPATH", LUMORA_SOURCE_DIR "/tests/support"}});
    }
    bool Ready() const { return service_ && !service_->ReadyLine().empty(); }
    const std::string& Address() const { return bus_.Address(); }
    // Lets a held update go on.
    void Release() const { WriteText(Hold(), ""); }
    std::vector<std::string> Recorded() const {
        std::vector<std::string> lines;
        std::ifstream file(Record());
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

private:
    std::string Record() const { return folder_.Path() + "record.txt"; }
    std::string Hold() const { return folder_.Path() + "go"; }

    TempFolder folder_;
    SessionBus bus_;
    std::unique_ptr<ServerProcess> service_;
};

// The program's own host, but a test process does not end and does not sleep.
class TestHost : public QtUpdaterHost {
public:
    using QtUpdaterHost::QtUpdaterHost;
    void Wait(int) override {}
    void EndProcess(int) override { ended = true; }
    std::atomic<bool> ended{false};
};

// Plays the member at the message boxes as they come up: keeps each box's text and a picture
// of it ("updater_package_<picture>-<n>.png"), and presses the button with the next text of
// the list.
class Member : public QObject {
public:
    Member(std::vector<QString> buttons, std::string picture)
        : buttons_(std::move(buttons)), picture_(std::move(picture)) {
        connect(&timer_, &QTimer::timeout, this, &Member::Look);
        timer_.start(50);
    }
    std::vector<QString> seen;

private:
    void Look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || seen.size() >= buttons_.size() || !box->isVisible())
            return;
        seen.push_back(box->text());
        const std::string picture =
            "updater_package_" + picture_ + "-" + std::to_string(seen.size()) + ".png";
        SaveScreenshot(*box, picture.c_str());
        for (QAbstractButton* button : box->buttons()) {
            if (button->text().remove('&') == buttons_[seen.size() - 1]) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << buttons_[seen.size() - 1].toStdString();
        box->reject();
    }

    std::vector<QString> buttons_;
    std::string picture_;
    QTimer timer_;
};

// An installed program (read-only program folder) whose site offers 3.14 over 3.13.
class PackageKitUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbEnvironment::Up())
            GTEST_SKIP() << "Xvfb could not be started (package xvfb)";
        WriteText(data_.Path() + kLocalVersionFile, "[im]\nversion=3.13\n");
        area.Publish("[im]\nversion=3.14\n");
    }

    // Runs the updater as the program does, against the bus at that address, with the
    // member pressing those buttons; false when it did not come to its end in time.
    bool Run(const std::string& busAddress, std::vector<QString> buttons, std::string picture,
             const std::function<void(CMainDlg&)>& whileUpdating = {}) {
        UpdaterContext context = area.Context();
        context.dataFolder = data_.Path();
        context.programFolderWritable = false;
        context.packageSilenceLimitMs = 1500;
        CMainDlg window;
        window.SetFinishedDelay(50);
        TestHost host(window);
        QtPackageKit packages(QString::fromStdString(busAddress), 5000);
        Updater updater(context, host, &packages);
        updater.LoadLocalVersions();
        member = std::make_unique<Member>(std::move(buttons), std::move(picture));
        if (!updater.FirstCheck([] { return 0; }))
            return host.ended;
        std::thread worker([&] { updater.UpdateWorker(); });
        if (whileUpdating)
            whileUpdating(window);
        const bool ended = QTest::qWaitFor([&] { return host.ended.load(); }, kWaitMs);
        worker.join();
        return ended;
    }

    UpdateArea area;
    std::unique_ptr<Member> member;

private:
    TempFolder data_;
};

QString Status(CMainDlg& window) {
    return window.findChild<QLabel*>(QString::number(IDC_STATUS))->text();
}
int Bar(CMainDlg& window) {
    return window.findChild<QProgressBar*>(QString::number(IDC_PROGRESS))->value();
}

const QString kCommand =
    QStringLiteral("sudo apt update && sudo apt install --only-upgrade lumora");

TEST_F(PackageKitUpdateTest, AsksForTheTransactionsInOrderAndShowsTheProgress) {
    const PackageKitStandIn packageKit("ok");
    ASSERT_TRUE(packageKit.Ready()) << "dbus-daemon, python3-dbus and python3-gi are needed";

    ASSERT_TRUE(
        Run(packageKit.Address(), {QStringLiteral("立即更新")}, "offer", [&](CMainDlg& window) {
            // The update holds at 40 % downloading until the picture is taken.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return Status(window) == QStringLiteral("正在下载新版本……") &&
                           Bar(window) == 40;
                },
                kWaitMs));
            EXPECT_TRUE(window.isVisible());
            SaveScreenshot(window, "updater_package_progress.png");
            packageKit.Release();
        }));

    const std::string hints = " SetHints interactive=true background=false";
    EXPECT_EQ(packageKit.Recorded(),
              (std::vector<std::string>{
                  "CreateTransaction /1_lumora", "/1_lumora" + hints, "/1_lumora RefreshCache true",
                  "CreateTransaction /2_lumora", "/2_lumora" + hints, "/2_lumora Resolve 2 lumora",
                  "CreateTransaction /3_lumora", "/3_lumora" + hints,
                  "/3_lumora UpdatePackages 2 lumora;3.14;amd64;veloria"}));
    ASSERT_EQ(member->seen.size(), 1u) << "the offer only: no client ran, so none is restarted";
    EXPECT_TRUE(member->seen[0].contains(QStringLiteral("发现新版本 3.14")));
    EXPECT_TRUE(area.ClientStarted());
}

// A client that runs while its package is updated is asked to end (its own exit, on
// SIGTERM) only once the member chose to restart it now.
TEST_F(PackageKitUpdateTest, ARunningClientIsRestartedWhenTheMemberSaysSo) {
    const PackageKitStandIn packageKit("ok");
    ASSERT_TRUE(packageKit.Ready());
    packageKit.Release();
    const std::string client = area.folder + kClientProgram;
    fs::remove(client);
    fs::copy_file("/bin/sleep", client);
    pid_t running = -1;
    char* const argv[] = {const_cast<char*>(client.c_str()), const_cast<char*>("30"), nullptr};
    ASSERT_EQ(posix_spawn(&running, client.c_str(), nullptr, nullptr, argv, environ), 0);
    ASSERT_TRUE(WaitFor([&] {
        std::vector<ProcessImage> all;
        ListProcesses(all);
        return std::any_of(all.begin(), all.end(),
                           [&](const ProcessImage& p) { return p.pid == running; });
    }));

    ASSERT_TRUE(Run(packageKit.Address(), {QStringLiteral("立即更新"), QStringLiteral("立即重启")},
                    "restart"));

    ASSERT_EQ(member->seen.size(), 2u);
    EXPECT_TRUE(member->seen[1].startsWith(QStringLiteral("新版本已经安装好。")));
    int status = 0;
    EXPECT_EQ(waitpid(running, &status, 0), running);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

// Whatever keeps the package manager from updating, the member reads why and the command
// that does it by hand, and the client (the old version) starts.
TEST_F(PackageKitUpdateTest, AFailureOrAMissingOrSilentServiceIsShownWithTheCommand) {
    struct Case {
        const char* what;     // also the name of the pictures
        const char* update;   // the stand-in's way; nullptr: no stand-in on the bus
        const char* address;  // a bus without a server at all, instead of the test's own
        QString reason;
    };
    const std::vector<Case> cases = {
        {"failed", "fail", nullptr,
         QStringLiteral("更新没有完成：\nFailed to fetch lumora_3.14_amd64.deb  404  Not Found")},
        {"silent", "silent", nullptr, QStringLiteral("系统的软件包管理服务没有回应")},
        {"no-service", nullptr, nullptr, QStringLiteral("没有找到系统的软件包管理服务")},
        {"no-bus", nullptr, "unix:path=/nonexistent/system_bus_socket",
         QStringLiteral("没有找到系统的软件包管理服务")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(area.folder + "client.log");
        const PackageKitStandIn packageKit(c.update ? c.update : "ok");
        const SessionBus empty;
        std::string address = c.update ? packageKit.Address() : empty.Address();
        if (c.address)
            address = c.address;
        if (c.update) {
            ASSERT_TRUE(packageKit.Ready());
            packageKit.Release();
        }

        ASSERT_TRUE(Run(address, {QStringLiteral("立即更新"), QStringLiteral("OK")}, c.what));

        ASSERT_EQ(member->seen.size(), 2u);
        EXPECT_TRUE(member->seen[1].contains(c.reason)) << member->seen[1].toStdString();
        EXPECT_TRUE(member->seen[1].endsWith(kCommand)) << member->seen[1].toStdString();
        EXPECT_TRUE(area.ClientStarted());
    }
}

}  // namespace
