/*
 * Tests process handling against copies of /bin/sleep in a temporary folder. Ending processes by
 * image path must reach every copy of that image and no other, and the updater must end a running
 * program before replacing its file. StartProgram must start only executable files, and
 * ListProcesses must report this process with its image. The fixture spawns children and notes
 * their pids; anything still running at teardown is killed and reaped.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/ProcessLaunch.h"
#include "platform/ProcessList.h"
#include "updater/Updater.h"
#include "updater/tests/UpdateArea.h"

extern char** environ;

namespace {

// A copy of sleep under another name, so only our own processes have that image.
class SleeperFixture : public ::testing::Test {
protected:
    SleeperFixture() {
        fs::copy_file("/bin/sleep", area.folder + "helper");
        fs::permissions(area.folder + "helper", fs::perms(0755));
    }
    ~SleeperFixture() override {
        // Children still in pids are killed and reaped so none outlives the test; EndedBySignal
        // has already removed those it reaped.
        for (int pid : pids)
            kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    }
    int Spawn(const std::string& path) {
        pid_t pid = -1;
        char* const argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("30"), nullptr};
        EXPECT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
        pids.push_back(pid);
        // posix_spawn can return before the child has exec'd, while its image is still the test
        // program; a kill by path issued earlier would miss it.
        WaitFor([&] {  // until exec has happened
            std::vector<ProcessImage> all;
            ListProcesses(all);
            return std::any_of(all.begin(), all.end(), [&](const ProcessImage& p) {
                return p.pid == pid && p.path == path;
            });
        });
        return pid;
    }
    // Whether the child ended by a signal, waiting up to a few seconds.
    bool EndedBySignal(int pid) {
        int status = 0;
        const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
        // A reaped pid is dropped so the destructor does not signal or wait on a pid the system
        // may have reused.
        if (ended)
            std::erase(pids, pid);
        return ended && WIFSIGNALED(status);
    }

    UpdateArea area;
    std::vector<int> pids;
};

TEST_F(SleeperFixture, KillEndsEveryCopyOfThatImageOnly) {
    const int a = Spawn(area.folder + "helper");
    const int b = Spawn(area.folder + "helper");
    fs::copy_file("/bin/sleep", area.folder + "other");
    const int other = Spawn(area.folder + "other");

    EXPECT_TRUE(KillProcessByPath(area.folder + "helper"));

    EXPECT_TRUE(EndedBySignal(a));
    EXPECT_TRUE(EndedBySignal(b));
    EXPECT_EQ(waitpid(other, nullptr, WNOHANG), 0);  // still running
}

TEST_F(SleeperFixture, ARunningProgramIsEndedBeforeItIsReplaced) {
    const int running = Spawn(area.folder + "helper");
    // Local 1.0 against published 9.0 makes the check flag an update; mode0=755 keeps the replaced
    // helper executable.
    area.SetLocal(kLocalVersionFile, "[im]\nversion=1.0\n");
    area.Serve("helper", "#!/bin/sh\n");
    area.Publish(std::string("[im]\nversion=9.0\n[files]\n") + Listed(0, "helper", "#!/bin/sh\n") +
                 "mode0=755\n");
    RecordingHost host;
    Updater updater(area.Context(), host);
    updater.LoadLocalVersions();

    // Each step needs the one before: the check writes update.ini, collecting reads its lists, and
    // downloading fills the entries that replacing moves.
    ASSERT_TRUE(updater.CheckForUpdate() && updater.CollectUpdateFiles() &&
                updater.DownloadUpdateFiles());
    EXPECT_TRUE(updater.ReplaceUpdateFiles());

    EXPECT_TRUE(EndedBySignal(running));
    EXPECT_EQ(area.Local("helper"), "#!/bin/sh\n");
    // The running copy is ended without the host being asked to wait.
    EXPECT_TRUE(host.waits.empty());
}

TEST(ProcessLaunch, OnlyExecutableFilesStart) {
    TempFolder root;
    const std::string plain = root.Path() + "plain";
    WriteText(plain, "#!/bin/sh\n", fs::perms(0644));
    EXPECT_EQ(StartProgram(plain), -1);
    EXPECT_EQ(StartProgram(root.Path() + "missing"), -1);
    const std::string script = root.Path() + "script";
    WriteText(script, "#!/bin/sh\nexit 0\n", fs::perms(0755));
    const int pid = StartProgram(script);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitProgram(pid));
}

TEST(ProcessList, ListsThisProcessWithItsImage) {
    std::vector<ProcessImage> all;
    ASSERT_TRUE(ListProcesses(all));
    // /proc/self/exe resolves to this test's own image, which ListProcesses must report as the
    // path.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const ProcessImage& p) {
        return p.pid == getpid() && p.path == self;
    }));
}

}  // namespace
