// lumora_talk as a process in a program folder of its own against the site stand-in: with
// the account saved and automatic connection on it logs in by itself, and SIGTERM runs the
// exit sequence as the end of a desktop session does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "controllers/SingleInstance.h"
#include "devsite/MemberSeeder.h"
#include "platform/NamedMutex.h"
#include "tests/integration/DevSiteFixture.h"
#include "ui/tests/ClientProgramFolder.h"
#include "ui/tests/UiTestSupport.h"

namespace {

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(ProgramTest, LogsInBySelfAndEndsCleanlyOnSigterm) {
    DevSiteFixture site;
    std::string error;
    ASSERT_TRUE(site.Start(&error)) << error;
    const std::string folder = site.Folder();
    ASSERT_TRUE(LayOutClientFolder(folder));

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string program = folder + "lumora_talk";
        execl(program.c_str(), program.c_str(), nullptr);
        _exit(127);
    }
    const bool loggedIn = WaitFor([] { return NamedMutex::Exists(kLoginStateMutexName); }, 15000);
    EXPECT_TRUE(loggedIn);
    EXPECT_TRUE(NamedMutex::Exists(kInstanceMutexName));
    EXPECT_EQ(IniValue(folder + "setup.ini", "im", "run"), "1");

    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(IniValue(folder + "setup.ini", "im", "run"), "0");
    EXPECT_EQ(IniValue(folder + "setup.ini", "user", "id"), std::to_string(DemoAccount::kUid));
    EXPECT_FALSE(NamedMutex::Exists(kLoginStateMutexName));
    EXPECT_FALSE(NamedMutex::Exists(kInstanceMutexName));
}

}  // namespace
