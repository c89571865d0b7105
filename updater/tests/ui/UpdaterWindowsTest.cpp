/*
 * Tests the updater's prompt dialog and progress window in-process under Qt, and the built updater
 * program as separate processes. One gtest environment creates a single QApplication before the
 * first test and destroys it after the last. RunPrompt queues its action with a zero-delay timer,
 * so the action runs inside exec()'s event loop while the dialog is shown, and its result is what
 * done() passed. The CMainDlg tests post messages and call OnTimer directly, then poll widget
 * state with qWaitFor. The UpdaterProgram fixture copies the program into the update area and
 * starts it with posix_spawn, an offscreen platform and a private runtime folder.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "updater/CAboutDlg.h"
#include "updater/CMainDlg.h"
#include "updater/ResourceIds.h"
#include "updater/Updater.h"
#include "updater/tests/UpdateArea.h"
#include "updater/tests/WindowPicture.h"

// POSIX defines environ but no included header has to declare it; the fixture copies it into each
// spawned program's environment.
extern char** environ;

namespace {

// One application for the whole program, gone before static destruction begins.
class QtEnvironment : public ::testing::Environment {
public:
    // argc_ and argv_ are members, not locals, because QApplication keeps references to them, so
    // they must live as long as app_.
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    // Resetting here destroys the application while Qt can still shut down normally, before static
    // objects are torn down.
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    // Sixteen letters plus the terminating NUL fill all 17 chars.
    char name_[17] = "updater_ui_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};
// gtest takes ownership of the environment and calls SetUp before the first test runs.
[[maybe_unused]] const auto* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

template <typename T>
T* Control(QWidget& window, int id) {
    // Controls are found by their object name, which is the resource id written in decimal.
    return window.findChild<T*>(QString::number(id));
}

// Runs the prompt and acts on it once it is shown; the value it ended with.
int RunPrompt(const std::function<void(CAboutDlg&)>& act) {
    CAboutDlg prompt;
    // The prompt is the timer's context object, so the callback is dropped if the prompt no longer
    // exists when the timer fires.
    QTimer::singleShot(0, &prompt, [&] { act(prompt); });
    return prompt.exec();
}

TEST(CAboutDlg, EndsWithOneForUpdateZeroForNotNowTwoForCancel) {
    struct Case {
        const char* what;
        std::function<void(CAboutDlg&)> act;
        int result;
    };
    const std::vector<Case> cases = {
        {"开始更新", [](CAboutDlg& d) { Control<QPushButton>(d, IDOK_START)->click(); }, 1},
        {"暂不", [](CAboutDlg& d) { Control<QPushButton>(d, IDC_NOT_NOW)->click(); }, 0},
        {"Return", [](CAboutDlg& d) { QTest::keyClick(&d, Qt::Key_Return); }, 1},
        {"Esc", [](CAboutDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 2},
        {"close box", [](CAboutDlg& d) { d.close(); }, 2},
    };
    // Streaming c.what names the failing case in the output.
    for (const Case& c : cases)
        EXPECT_EQ(RunPrompt(c.act), c.result) << c.what;
}

TEST(CAboutDlg, ShowsTheQuestionAndBothChoices) {
    RunPrompt([](CAboutDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Veloria网桌面更新程序"));
        EXPECT_FALSE(d.windowIcon().pixmap(32).isNull());
        EXPECT_EQ(Control<QPushButton>(d, IDOK_START)->text(), QStringLiteral("开始更新"));
        EXPECT_EQ(Control<QPushButton>(d, IDC_NOT_NOW)->text(), QStringLiteral("暂不"));
        const auto labels = d.findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 1);
        EXPECT_TRUE(labels[0]->text().startsWith(QStringLiteral("Veloria网桌面检测到新版本")));
        SaveScreenshot(d, "updater_prompt.png");
        // Without done(0) exec() would never return and the test would hang.
        d.done(0);
    });
}

TEST(CMainDlg, ShowsProgressUntilTheUpdateFinishesAndCannotBeClosed) {
    CMainDlg window;
    // A short finished delay lets the hide after UM_UPDATE_FINISHED happen within qWaitFor's
    // default wait of 5000 ms.
    window.SetFinishedDelay(50);
    EXPECT_FALSE(window.isVisible());
    auto* bar = Control<QProgressBar>(window, IDC_PROGRESS);
    auto* status = Control<QLabel>(window, IDC_STATUS);
    ASSERT_TRUE(bar && status);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Veloria网桌面更新程序"));
    EXPECT_FALSE(window.windowIcon().pixmap(32).isNull());

    // The message is posted from another thread, which is joined at once, and handled later by the
    // event loop that qWaitFor runs.
    std::thread([&] { window.PostMessage(UM_UPDATE_STARTED); }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }));
    EXPECT_EQ(status->text(), QStringLiteral("检测到更新,开始下载......"));

    std::vector<int> values;
    // Each tick adds 10 and 100 wraps to 0, so 13 ticks give 0 to 100 (eleven values) followed by
    // 0 and 10.
    for (int tick = 0; tick < 13; ++tick) {
        window.OnTimer();
        values.push_back(bar->value());
        if (tick == 5)
            SaveScreenshot(window, "updater_progress.png");
    }
    EXPECT_EQ(values, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 0, 10}));

    // Esc and close() must both be ignored; qWait lets those events be handled before visibility
    // is checked.
    QTest::keyClick(&window, Qt::Key_Escape);
    window.close();
    QTest::qWait(20);
    EXPECT_TRUE(window.isVisible());

    window.PostMessage(UM_UPDATE_FINISHED);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text() == QStringLiteral("更新完毕!"); }));
    EXPECT_EQ(bar->value(), 100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }));
}

TEST(CMainDlg, AFailedUpdateIsNotReportedAsDone) {
    CMainDlg window;
    window.SetFinishedDelay(50);
    window.PostMessage(UM_UPDATE_STARTED);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }));
    window.OnTimer();
    window.OnTimer();
    // After two ticks the bar read 10; the expected 0 below shows that a failure drops the bar
    // instead of filling it to 100.
    window.PostMessage(UM_UPDATE_FINISHED, kUpdateFailed);
    auto* status = Control<QLabel>(window, IDC_STATUS);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text() == QStringLiteral("更新出错!"); }));
    EXPECT_EQ(Control<QProgressBar>(window, IDC_PROGRESS)->value(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }));
}

TEST(CMainDlg, TheBarTimerRunsOnlyWhileUpdating) {
    CMainDlg window;
    window.SetFinishedDelay(0);
    window.PostMessage(UM_UPDATE_STARTED);
    const int start = window.Counter();
    // Timer 1 ticks every 1000 ms on its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Counter() > start; }, 2500));
    window.PostMessage(UM_UPDATE_FINISHED);
    QTest::qWait(50);
    const int stopped = window.Counter();
    // 1200 ms is longer than one timer interval, so a timer still running would have changed
    // Counter.
    QTest::qWait(1200);
    EXPECT_EQ(window.Counter(), stopped);
}

// A package manager that tells how far it is moves the bar itself; one that cannot tell
// leaves it to timer 1, which shows activity.
TEST(CMainDlg, APackageUpdateShowsItsShareOrActivity) {
    CMainDlg window;
    window.PostMessage(UM_UPDATE_STARTED);
    auto* bar = Control<QProgressBar>(window, IDC_PROGRESS);
    auto* status = Control<QLabel>(window, IDC_STATUS);
    // -1 gives no share: only the status text changes and timer 1 keeps counting.
    window.PostProgress(-1, QStringLiteral("正在更新软件源……"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return status->text() == QStringLiteral("正在更新软件源……"); }));
    const int start = window.Counter();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Counter() > start; }, 2500));

    // A real share sets the bar directly and stops timer 1; the frozen Counter below shows that.
    window.PostProgress(40, QStringLiteral("正在下载新版本……"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() == 40; }));
    EXPECT_EQ(status->text(), QStringLiteral("正在下载新版本……"));
    const int stopped = window.Counter();
    QTest::qWait(1200);
    EXPECT_EQ(window.Counter(), stopped);
    EXPECT_EQ(bar->value(), 40);
}

TEST(FirstCheck, NotNowStartsTheClientAndLeavesTheVersionFile) {
    UpdateArea area;
    area.Publish("[im]\nversion=9.0\n");
    RecordingHost host;
    Updater updater(area.Context(), host);
    updater.LoadLocalVersions();
    // FirstCheck receives the prompt as a callable; choosing "not now" makes it return 0, so no
    // worker is needed.
    const bool worker = updater.FirstCheck([] {
        return RunPrompt([](CAboutDlg& d) { Control<QPushButton>(d, IDC_NOT_NOW)->click(); });
    });
    EXPECT_FALSE(worker);
    EXPECT_TRUE(area.ClientStarted());
    EXPECT_TRUE(fs::exists(area.folder + kUpdateFile));
    EXPECT_EQ(host.exits, std::vector<int>{0});
}

// The real program in a program folder of its own, with a private runtime folder and the
// web host mapped to the update area.
class UpdaterProgram : public ::testing::Test {
protected:
    UpdaterProgram() {
        // Running a copy gives the program a folder of its own, inside the update area.
        fs::copy_file(UPDATER_PROGRAM, program_);
        WriteText(area.folder + "hosts.map",
                  std::string(WEB_HOST) + ":80 = 127.0.0.1:" + std::to_string(area.port) + "\n");
        env_ = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime_.Path()};
        for (char** e = environ; *e; ++e) {
            // The parent's own XDG_RUNTIME_DIR is skipped so the child sees only the private one
            // placed first.
            if (!std::string_view(*e).starts_with("XDG_RUNTIME_DIR="))
                env_.emplace_back(*e);
        }
    }

    // args is taken by value because argv needs non-const char* pointing into strings that stay
    // alive until posix_spawn returns.
    pid_t Start(std::vector<std::string> args = {}) {
        std::vector<char*> argv{program_.data()};
        for (std::string& arg : args)
            argv.push_back(arg.data());
        // posix_spawn requires both argv and envp to end in a null pointer.
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : env_)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = -1;
        // posix_spawn reports failure by its return value, not through errno.
        EXPECT_EQ(posix_spawn(&pid, program_.c_str(), nullptr, nullptr, argv.data(), envp.data()),
                  0);
        return pid;
    }

    UpdateArea area;

private:
    // area is declared before program_, so it is built first and its folder is ready for this
    // initializer.
    std::string program_ = area.folder + "lumora_Renewa";
    TempFolder runtime_;
    std::vector<std::string> env_;
};

// The real program, twice: the second one leaves at once while the first waits in its
// prompt, and starts no client.
TEST_F(UpdaterProgram, ASecondUpdaterEndsAtOnce) {
    area.SetLocal(kLocalVersionFile, "[im]\nversion=1.0\n");
    area.Publish("[im]\nversion=9.0\n");

    const pid_t first = Start();
    // The first one holds its mutex before it asks for the version file.
    ASSERT_TRUE(WaitFor([&] { return area.requests > 0; }, 10000));
    const pid_t second = Start();
    int status = -1;
    // WNOHANG makes each poll return at once; waitpid returns the pid only once the second process
    // has ended.
    EXPECT_TRUE(WaitFor([&] { return waitpid(second, &status, WNOHANG) == second; }, 5000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The count is still 1, so the second instance never asked for the version file.
    EXPECT_EQ(area.requests, 1);
    EXPECT_FALSE(area.ClientStarted(300));
    EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0);  // still in its prompt
    // The first instance is killed and then reaped so no process outlives the test.
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
}

// Every argument is the client's, as it came: none is split, and none is taken by the
// updater, not even one that names an option of its toolkit.
TEST_F(UpdaterProgram, HandsEveryArgumentToTheClientAndTakesNone) {
    // "-platform" is a Qt command-line option and the last argument holds spaces and $HOME; both
    // must reach the client unchanged and unexpanded.
    const std::vector<std::string> args = {"?uid=10002", "/log", "-platform", "nonesuch",
                                           "两个 词 $HOME"};
    const pid_t updater = Start(args);
    // The client's log holds "started" and then each argument on a line of its own.
    std::string expected = "started\n";
    for (const std::string& arg : args)
        expected += arg + "\n";
    EXPECT_TRUE(WaitFor([&] { return area.Local("client.log") == expected; }, 10000))
        << area.Local("client.log");
    int status = -1;
    EXPECT_EQ(waitpid(updater, &status, 0), updater);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
