#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/ProcessList.h"
#include "updater/PackageUpdate.h"
#include "updater/Updater.h"
#include "updater/tests/FakePackageManager.h"
#include "updater/tests/UpdateArea.h"

extern char** environ;

namespace {

const std::string kInstalled = "lumora;3.13;amd64;installed:veloria";
const std::string kNewer = "lumora;3.14;amd64;veloria";

// An installed program (read-only program folder) that the site says is out of date.
class PackageUpdateTest : public ::testing::Test {
protected:
    PackageUpdateTest() {
        WriteText(data.Path() + kLocalVersionFile, "[im]\nversion=3.13\n");
        area.Publish("[im]\nversion=3.14\n");
        manager.script["Resolve"].packages = {{kInstalled, true}, {kNewer, false}};
    }

    UpdaterContext Installed() const {
        UpdaterContext context = area.Context();
        context.dataFolder = data.Path();
        context.programFolderWritable = false;
        context.packageSilenceLimitMs = 300;
        return context;
    }
    // The member chose "立即更新"; the worker runs as the program runs it.
    void UpdateWith(IPackageManager* packages, RecordingHost& host) {
        host.answers = {true};
        Updater updater(Installed(), host, packages);
        updater.LoadLocalVersions();
        ASSERT_TRUE(updater.FirstCheck([] { return 0; }));
        updater.UpdateWorker();
    }

    UpdateArea area;
    TempFolder data;
    FakePackageManager manager;
};

std::string WithCommand(const std::string& text) {
    return "Veloria网桌面|" + text + "\n\n也可以在终端中运行以下命令安装新版本：\n" +
           kPackageCommand;
}

// The package manager is asked to refresh its sources, to find the package and to install
// its newer version, each only when the one before worked; what goes wrong is told to the
// member with the command that does it by hand, and the client starts in every case.
TEST_F(PackageUpdateTest, RefreshesResolvesAndUpdatesAndTellsWhatCameOfIt) {
    struct Case {
        const char* what;
        std::map<std::string, ScriptedTransaction> script;
        std::vector<std::string> calls;
        std::string message;  // empty: updated
    };
    const std::vector<std::string> all = {"RefreshCache", "Resolve lumora",
                                          "UpdatePackage " + kNewer};
    const std::vector<Case> cases = {
        {"updated", {}, all, ""},
        {"no service",
         {{"RefreshCache", {{}, {}, PackageEnd::kNoService, ""}}},
         {"RefreshCache"},
         WithCommand("没有找到系统的软件包管理服务，无法自动更新。")},
        {"refresh refused",
         {{"RefreshCache", {{}, {}, PackageEnd::kFailed, "Cannot refresh: no network"}}},
         {"RefreshCache"},
         WithCommand("更新没有完成：\nCannot refresh: no network")},
        {"nothing newer in the sources",
         {{"Resolve", {{}, {{kInstalled, true}}, PackageEnd::kSuccess, ""}}},
         {"RefreshCache", "Resolve lumora"},
         "Veloria网桌面|软件源中还没有新版本，请稍后再试。"},
        {"only another package newer",
         {{"Resolve", {{}, {{"lumora-data;3.14;all;veloria", false}}, PackageEnd::kSuccess, ""}}},
         {"RefreshCache", "Resolve lumora"},
         "Veloria网桌面|软件源中还没有新版本，请稍后再试。"},
        {"update refused",
         {{"UpdatePackage", {{}, {}, PackageEnd::kFailed, "Failed to obtain authentication."}}},
         all,
         WithCommand("更新没有完成：\nFailed to obtain authentication.")},
        {"update cancelled without a reason",
         {{"UpdatePackage", {{}, {}, PackageEnd::kFailed, ""}}},
         all,
         WithCommand("更新没有完成")},
        {"manager goes silent",
         {{"UpdatePackage", {{{PackageStatus::kDownloading, 40}}, {}, std::nullopt, ""}}},
         all,
         WithCommand("系统的软件包管理服务没有回应，请稍后再试。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePackageManager scripted;
        scripted.script = manager.script;
        for (const auto& [call, answer] : c.script)
            scripted.script[call] = answer;
        RecordingHost host;
        fs::remove(area.folder + "client.log");

        UpdateWith(&scripted, host);

        EXPECT_EQ(scripted.Calls(), c.calls);
        EXPECT_EQ(host.posted, (std::vector<unsigned>{UM_UPDATE_STARTED, UM_UPDATE_FINISHED}));
        EXPECT_EQ(host.lastParam, c.message.empty() ? kUpdateDone : kUpdateFailed);
        EXPECT_EQ(host.messages,
                  c.message.empty() ? std::vector<std::string>{} : std::vector{c.message});
        EXPECT_EQ(host.questions.size(), 1u) << "only the offer: no client was running";
        EXPECT_TRUE(area.ClientStarted());
        EXPECT_EQ(host.exits, std::vector<int>{0});
        EXPECT_EQ(area.TempFiles(), 0);
    }
}

TEST_F(PackageUpdateTest, WithoutAPackageManagerTheMemberIsToldTheCommand) {
    RecordingHost host;
    UpdateWith(nullptr, host);
    EXPECT_EQ(host.messages,
              std::vector{WithCommand("没有找到系统的软件包管理服务，无法自动更新。")});
    EXPECT_TRUE(area.ClientStarted());
}

TEST_F(PackageUpdateTest, TheWindowShowsWhatThePackageManagerIsDoing) {
    manager.script["RefreshCache"].progress = {{PackageStatus::kRefreshing, -1}};
    manager.script["UpdatePackage"].progress = {{PackageStatus::kWaiting, -1},
                                                {PackageStatus::kAuthorising, -1},
                                                {PackageStatus::kDownloading, 40},
                                                {PackageStatus::kInstalling, 80},
                                                {PackageStatus::kWorking, 100}};
    RecordingHost host;
    UpdateWith(&manager, host);
    EXPECT_EQ(host.progress, (std::vector<std::string>{"-1 正在更新软件源……", "-1 正在更新软件源……",
                                                       "-1 正在等待系统的软件包管理器……",
                                                       "-1 正在等待授权……", "40 正在下载新版本……",
                                                       "80 正在安装新版本……", "100 正在更新……"}));
}

// Events that keep coming keep the wait going: the limit is on silence, not on the whole
// transaction, which may download for minutes.
TEST(PackageTransactionWait, WaitsWhileThereIsProgressAndGivesUpOnSilence) {
    std::vector<int> shown;
    auto wait = std::make_shared<PackageTransactionWait>(
        [&](PackageStatus, int percent) { shown.push_back(percent); });
    std::thread manager([wait] {
        for (int report = 0; report < 16; ++report) {
            wait->OnProgress(PackageStatus::kDownloading, report);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        wait->OnFinished(PackageEnd::kSuccess, "");
    });
    // 16 reports 100 ms apart: longer in all than the limit, each gap far inside it.
    EXPECT_EQ(wait->Wait(1000).end, PackageEnd::kSuccess);
    manager.join();
    EXPECT_EQ(shown.size(), 16u);

    auto silent = std::make_shared<PackageTransactionWait>([](PackageStatus, int) {});
    EXPECT_EQ(silent->Wait(100).end, PackageEnd::kNoAnswer);
    // What comes after the wait gave up changes nothing.
    silent->OnFinished(PackageEnd::kSuccess, "");
    silent->OnPackage(kNewer, false);
}

// A client that runs keeps running the old version: it is ended (its own exit, on SIGTERM)
// only when the member agrees to restart it now; otherwise the new version starts the next
// time.
TEST_F(PackageUpdateTest, ARunningClientIsRestartedOnlyWhenTheMemberAgrees) {
    fs::remove(area.folder + kClientProgram);
    fs::copy_file("/bin/sleep", area.folder + kClientProgram);
    const std::string client = area.folder + kClientProgram;
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "立即重启" : "稍后");
        pid_t running = -1;
        char* const argv[] = {const_cast<char*>(client.c_str()), const_cast<char*>("30"), nullptr};
        ASSERT_EQ(posix_spawn(&running, client.c_str(), nullptr, nullptr, argv, environ), 0);
        RecordingHost host;
        host.answers = {true, restart};
        UpdaterContext context = Installed();
        context.clientArguments = {"0"};  // the client started afterwards ends at once
        Updater updater(context, host, &manager);
        ASSERT_TRUE(WaitFor([&] { return updater.ClientRunning(); }));
        updater.LoadLocalVersions();
        ASSERT_TRUE(updater.FirstCheck([] { return 0; }));

        updater.UpdateWorker();

        ASSERT_EQ(host.questions.size(), 2u);
        EXPECT_EQ(host.questions[1],
                  "新版本已经安装好。\n现在重新启动Veloria网桌面吗？正在进行的聊天窗口会关闭。\n"
                  "选择“稍后”，下次启动时使用新版本。|立即重启|稍后");
        int status = 0;
        const bool ended = WaitFor([&] { return waitpid(running, &status, WNOHANG) == running; },
                                   restart ? 5000 : 300);
        EXPECT_EQ(ended, restart);
        if (ended) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        } else {
            kill(running, SIGKILL);
            waitpid(running, nullptr, 0);
        }
        EXPECT_EQ(host.exits, std::vector<int>{0});
    }
}

}  // namespace
