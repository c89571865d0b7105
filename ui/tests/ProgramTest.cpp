// lumora_talk as a process in a program folder of its own against the site stand-in: with
// the account saved and automatic connection on it logs in by itself, and SIGTERM runs the
// exit sequence as the end of a desktop session does. A program folder the member may not
// write (an installed program) keeps every written file in the member's data folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "controllers/SingleInstance.h"
#include "devsite/MemberSeeder.h"
#include "platform/NamedMutex.h"
#include "platform/RuntimeDir.h"
#include "settings/PasswordItems.h"
#include "tests/integration/DevSiteFixture.h"
#include "tests/support/KeyringDaemon.h"
#include "tests/support/PollUntil.h"
#include "tests/support/TempFolder.h"
#include "ui/tests/ClientProgramFolder.h"
#include "ui/tests/UiTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Every entry of a folder with its size and modification time, to see that nothing changed.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Snapshot(
    const std::string& folder) {
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        entries[entry.path().string()] = {entry.is_regular_file() ? entry.file_size() : 0,
                                          entry.last_write_time()};
    }
    return entries;
}

// Starts the client of the folder, waits until it is logged in, ends it with SIGTERM;
// whileLoggedIn runs before the signal.
void RunClientUntilLoggedIn(const std::string& folder, const std::string& dataFolder,
                            const std::function<void()>& whileLoggedIn = {}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string program = folder + "lumora_talk";
        execl(program.c_str(), program.c_str(), nullptr);
        _exit(127);
    }
    const bool loggedIn = PollUntil([] { return NamedMutex::Exists(kLoginStateMutexName); },
                                    std::chrono::seconds(15));
    EXPECT_TRUE(loggedIn);
    EXPECT_TRUE(NamedMutex::Exists(kInstanceMutexName));
    EXPECT_EQ(IniValue(dataFolder + "setup.ini", "im", "run"), "1");
    if (whileLoggedIn) {
        whileLoggedIn();
    }

    kill(pid, SIGTERM);
    int status = 0;
    const bool ended =
        PollUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(15));
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended) << "still running 15 s after SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(NamedMutex::Exists(kLoginStateMutexName));
    EXPECT_FALSE(NamedMutex::Exists(kInstanceMutexName));
}

// What a login and a clean exit leave in the data folder.
void ExpectWrittenFiles(const std::string& dataFolder) {
    const std::string uid = std::to_string(DemoAccount::kUid);
    EXPECT_EQ(IniValue(dataFolder + "setup.ini", "im", "run"), "0");
    EXPECT_EQ(IniValue(dataFolder + "setup.ini", "user", "id"), uid);
    EXPECT_FALSE(IniValue(dataFolder + "version.ini", "im", "version").empty());
    EXPECT_TRUE(fs::is_regular_file(dataFolder + "users/" + uid + "/msg.db"));
    EXPECT_TRUE(fs::is_directory(dataFolder + "Avatar"));
}

// A notice pop-up on the screen refuses to be closed by others; the end of the session
// must not wait for it.
TEST(ProgramTest, LogsInBySelfAndEndsCleanlyOnSigtermEvenWithANoticeShown) {
    DevSiteFixture site;
    std::string error;
    ASSERT_TRUE(site.Start(&error)) << error;
    const std::string folder = site.Folder();
    ASSERT_TRUE(LayOutClientFolder(folder, folder));
    ASSERT_EQ(DataFolderFor(folder), folder);

    RunClientUntilLoggedIn(folder, folder, [&site] {
        ASSERT_TRUE(site.Site().PushNotice(DemoAccount::kUid, "系统通知", false));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    });
    ExpectWrittenFiles(folder);
}

TEST(ProgramTest, AReadOnlyProgramFolderKeepsEveryWrittenFileInTheDataFolder) {
    DevSiteFixture site;
    std::string error;
    ASSERT_TRUE(site.Start(&error)) << error;
    TempFolder installed;
    TempFolder dataHome;
    const std::string folder = installed.Path();
    const std::string dataFolder = dataHome.Path() + "lumora/";
    const char* const savedDataHome = getenv("XDG_DATA_HOME");
    const std::string restoredDataHome = savedDataHome != nullptr ? savedDataHome : "";
    setenv("XDG_DATA_HOME", dataHome.Path().c_str(), 1);
    fs::create_directories(dataFolder);
    ASSERT_TRUE(LayOutClientFolder(folder, dataFolder));
    fs::copy_file(site.Folder() + "site.ini", folder + "site.ini");
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(DataFolderFor(folder), dataFolder);
    const auto before = Snapshot(folder);

    RunClientUntilLoggedIn(folder, dataFolder);
    ExpectWrittenFiles(dataFolder);
    EXPECT_EQ(Snapshot(folder), before) << "the program folder was written";
    chmod(folder.c_str(), 0755);
    if (savedDataHome != nullptr) {
        setenv("XDG_DATA_HOME", restoredDataHome.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

// The saved password moves from "setup.ini" into the desktop's keyring at the first start
// with one, and the next start logs in with the keyring's.
TEST(ProgramTest, TheSavedPasswordLivesInTheKeyringFromTheFirstStartWithOne) {
    KeyringDaemon keyring;
    if (!keyring.Ready()) {
        GTEST_SKIP() << "gnome-keyring-daemon did not start";
    }
    DevSiteFixture site;
    std::string error;
    ASSERT_TRUE(site.Start(&error)) << error;
    const std::string folder = site.Folder();
    ASSERT_TRUE(LayOutClientFolder(folder, folder));
    ASSERT_FALSE(IniValue(folder + "setup.ini", "user", "password").empty());
    setenv("DBUS_SESSION_BUS_ADDRESS", keyring.BusAddress().c_str(), 1);

    for (const char* start : {"moves the password", "reads the keyring"}) {
        SCOPED_TRACE(start);
        const std::string setup = folder + "setup.ini";
        const std::string mark(kAccountPasswordMark);
        RunClientUntilLoggedIn(folder, folder, [&] {
            EXPECT_TRUE(PollUntil([&] { return IniValue(setup, "user", mark) == "1"; },
                                  std::chrono::seconds(15)));
        });
        EXPECT_EQ(IniValue(setup, "user", "password"), "");
        EXPECT_EQ(IniValue(setup, "user", mark), "1");
        EXPECT_EQ(keyring.Lookup({"kind", "account", "user", DemoAccount::kEmail}),
                  DemoAccount::kPassword);
    }
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
