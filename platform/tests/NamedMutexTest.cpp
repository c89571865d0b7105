/*
 * Exercises NamedMutex as a lock shared across processes. While one instance holds a name, Create
 * fails for every other instance, whether in the same process or a forked child, and Exists
 * reports the name from anywhere. Close releases the name, and so does the holder's death, even by
 * SIGKILL. PathFor maps any name to a lock file inside the private runtime folder.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/NamedMutex.h"
#include "tests/support/IsolatedUserFolders.h"

namespace {

// Runs fn in a forked child and gives its exit code.
template <typename Fn>
int InChild(Fn fn) {
    // _exit ends the child without running the parent's exit handlers or gtest teardown.
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal reports -1, which never matches an expected exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(NamedMutex, OneHolderAcrossProcessesAndExistsEverywhere) {
    NamedMutex mutex;
    ASSERT_TRUE(mutex.Create("lumora_talk"));
    EXPECT_TRUE(mutex.Held());
    EXPECT_TRUE(NamedMutex::Exists("lumora_talk"));  // also inside the holding process
    EXPECT_EQ(InChild([] {
                  NamedMutex other;
                  // Failures are encoded as separate bits: 1 if the child wrongly took the mutex,
                  // 2 if it could not see it. A result of 0 means both checks passed.
                  return (other.Create("lumora_talk") ? 1 : 0) +
                         (NamedMutex::Exists("lumora_talk") ? 0 : 2);
              }),
              0);
    NamedMutex second;
    EXPECT_FALSE(second.Create("lumora_talk"));
    mutex.Close();
    EXPECT_FALSE(NamedMutex::Exists("lumora_talk"));
    EXPECT_EQ(InChild([] {
                  NamedMutex other;
                  return other.Create("lumora_talk") ? 0 : 1;
              }),
              0);
    EXPECT_FALSE(NamedMutex::Exists("never_created"));
}

TEST(NamedMutex, HolderDyingReleasesIt) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        NamedMutex held;
        const char ok = held.Create("updater") ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    EXPECT_TRUE(NamedMutex::Exists("updater"));
    // SIGKILL lets no destructor or Close run, so the name becomes free only because the holding
    // process died.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_FALSE(NamedMutex::Exists("updater"));
    close(ready[0]);
    close(ready[1]);
}

TEST(NamedMutex, NamesStayInThePrivateRuntimeFolder) {
    const std::string folder = (IsolatedUserFolders::Root() / "runtime/lumora/").string();
    EXPECT_EQ(NamedMutex::PathFor("Global\\x"), folder + "Global_x.lock");
    // Slashes and backslashes become underscores, so a path-like name stays a single file in the
    // folder. "../../etc/passwd" becomes "_.._.._etc_passwd.lock", and an empty name becomes
    // "_.lock".
    EXPECT_EQ(NamedMutex::PathFor("../../etc/passwd"), folder + "_.._.._etc_passwd.lock");
    EXPECT_EQ(NamedMutex::PathFor(""), folder + "_.lock");
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
