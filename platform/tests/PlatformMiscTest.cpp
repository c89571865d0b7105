/*
 * Checks the small platform helpers. Runtime, config and data folders are resolved from XDG
 * variables and an override variable, fall back under the home folder, and are created with mode
 * 0700. Writability is judged from the owner's mode bits. The helpers also cover the program
 * folder, a monotonic millisecond clock, single-line debug output enabled by a variable, and
 * OpenUrl, which refuses malformed addresses and passes a good one to xdg-open as exactly one
 * argument.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/OpenUrl.h"
#include "platform/ProgramFolder.h"
#include "platform/RuntimeDir.h"
#include "tests/support/IsolatedUserFolders.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFile.h"

namespace {

TEST(RuntimeDir, FoldersFollowTheEnvironmentAndArePrivate) {
    EXPECT_EQ(RuntimeDir(), (IsolatedUserFolders::Root() / "runtime/lumora/").string());
    EXPECT_EQ(ConfigDir(), (IsolatedUserFolders::Root() / "config/lumora/").string());
    const std::string xdgConfig = getenv("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME unset, ConfigDir falls back to .config under the home folder.
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(ConfigDir(), (IsolatedUserFolders::Root() / "home/.config/lumora/").string());
    // A relative XDG_CONFIG_HOME is ignored and gives the same fallback as an unset one.
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ(ConfigDir(), (IsolatedUserFolders::Root() / "home/.config/lumora/").string());
    setenv("XDG_CONFIG_HOME", xdgConfig.c_str(), 1);
    for (const std::string& folder : {RuntimeDir(), ConfigDir()}) {
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
}

// Where the written files go: the program folder while the member may write it (a build
// tree, a copy at home), else the member's data folder; the variable wins over both.
TEST(DataFolder, FollowsTheProgramFolderTheEnvironmentAndTheVariable) {
    const TempFolder writable;
    const TempFolder readOnly;
    // Mode 0555 makes this program folder unwritable, which forces the fallback to a data folder.
    ASSERT_EQ(chmod(readOnly.Path().c_str(), 0555), 0);
    const std::string root = IsolatedUserFolders::Root().string();
    const std::string xdgData = getenv("XDG_DATA_HOME");
    struct Case {
        std::string dataDir;  // LUMORA_DATA_DIR; empty: unset
        std::string xdgDataHome;
        std::string programFolder;
        std::string expected;
    } cases[] = {
        {"", xdgData, writable.Path(), writable.Path()},
        {"", xdgData, readOnly.Path(), root + "/data/lumora/"},
        {"", "", readOnly.Path(), root + "/home/.local/share/lumora/"},
        {"", "relative/ignored", readOnly.Path(), root + "/home/.local/share/lumora/"},
        {"/", xdgData, writable.Path(), "/"},
        {root + "/chosen", xdgData, readOnly.Path(), root + "/chosen/"},
        {"relative", xdgData, readOnly.Path(), root + "/data/lumora/"},
    };
    const auto setOrUnset = [](const char* name, const std::string& value) {
        // An empty field in the table means the variable is removed, not set to "".
        value.empty() ? unsetenv(name) : setenv(name, value.c_str(), 1);
    };
    for (const Case& c : cases) {
        setOrUnset("LUMORA_DATA_DIR", c.dataDir);
        setOrUnset("XDG_DATA_HOME", c.xdgDataHome);
        EXPECT_EQ(DataFolderFor(c.programFolder), c.expected) << c.programFolder;
        struct stat info {};
        ASSERT_EQ(stat(c.expected.c_str(), &info), 0) << c.expected;
        // The program folder and "/" already exist with their own modes, so only folders chosen as
        // fallbacks are required to be 0700.
        if (c.programFolder != c.expected && c.expected != "/") {
            EXPECT_EQ(info.st_mode & 0777, 0700u) << c.expected;
        }
    }
    unsetenv("LUMORA_DATA_DIR");
    setenv("XDG_DATA_HOME", xdgData.c_str(), 1);
    chmod(readOnly.Path().c_str(), 0755);
}

TEST(DataFolder, WritableMeansTheModeBitsAllowItEvenForRoot) {
    const TempFolder folder;
    EXPECT_TRUE(IsWritableByUser(folder.Path()));
    // All three modes lack the owner's write bit. 0577 grants write to group and others, yet still
    // counts as unwritable, because only the owner's bits are used, even for root.
    for (const mode_t mode : {0555, 0500, 0577}) {
        ASSERT_EQ(chmod(folder.Path().c_str(), mode), 0);
        EXPECT_FALSE(IsWritableByUser(folder.Path())) << std::oct << mode;
    }
    chmod(folder.Path().c_str(), 0755);
    // A folder that does not exist counts as unwritable.
    EXPECT_FALSE(IsWritableByUser(folder.Path() + "missing/"));
}

TEST(ProgramFolder, IsTheFolderOfThisTestProgram) {
    EXPECT_EQ(ProgramFolder(), std::string(LUMORA_BINARY_DIR) + "/tests/");
}

TEST(TickCount, IsMonotonicMilliseconds) {
    const uint64_t start = TickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // TickCount uses unsigned milliseconds. After a 20 ms sleep the difference must be at least
    // 20, and the 5000 bound only catches wild jumps.
    const uint64_t elapsed = TickCount() - start;
    EXPECT_GE(elapsed, 20u);
    EXPECT_LT(elapsed, 5000u);
}

TEST(DebugOutput, WritesOneLineOnlyWhenAskedTo) {
    testing::internal::CaptureStderr();
    // Without the debug variable, nothing is written to stderr.
    DebugOutput("silent");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    setenv("LUMORA_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    DebugOutput("login failed\nforged line");
    // The embedded newline is replaced by a space, so one message gives exactly one line and
    // cannot fake a second one.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "login failed forged line\n");
    unsetenv("LUMORA_DEBUG");
}

TEST(OpenUrl, LogsAddressesWhenTheLogIsSet) {
    const auto log = IsolatedUserFolders::Root() / "urls.log";
    setenv("LUMORA_OPEN_URL_LOG", log.c_str(), 1);
    EXPECT_TRUE(OpenUrl("http://www.veloria.com/?page=join"));
    EXPECT_TRUE(OpenUrl("http://www.veloria.com/b"));
    // With the log variable set, each accepted address is appended to the log as one line. An
    // address with a newline, one starting with a dash or an empty one is refused and not logged.
    EXPECT_FALSE(OpenUrl("http://x/\nhttp://forged/"));
    EXPECT_FALSE(OpenUrl("--help"));
    EXPECT_FALSE(OpenUrl(""));
    EXPECT_EQ(ReadText(log), "http://www.veloria.com/?page=join\nhttp://www.veloria.com/b\n");
    unsetenv("LUMORA_OPEN_URL_LOG");
}

}  // namespace

namespace {

TEST(OpenUrl, HandsTheAddressToTheOpenerAsOneArgument) {
    const auto bin = IsolatedUserFolders::Root() / "bin";
    const auto seen = IsolatedUserFolders::Root() / "opened";
    std::filesystem::create_directories(bin);
    // The fake opener writes "$1|$#" to a temporary file and then renames it, so the result file
    // appears only when complete. Putting its folder first on PATH makes OpenUrl find it first.
    WriteText(bin / "xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$1\" \"$#\" > " + seen.string() +
                                    ".tmp && mv " + seen.string() + ".tmp " + seen.string() + "\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = getenv("PATH");
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    const std::string url = "http://www.veloria.com/?a=1;touch pwned&b=$(id) 'x'";
    EXPECT_TRUE(OpenUrl(url));
    setenv("PATH", path.c_str(), 1);
    // The opener may finish after OpenUrl returns, so the result is polled for up to 500 × 10 ms.
    for (int i = 0; i < 500 && !std::filesystem::exists(seen); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // "|1" shows the whole address, with its shell metacharacters and quotes, arrived as one
    // argument. The missing "pwned" file shows no part of it was run as a command.
    EXPECT_EQ(ReadText(seen), url + "|1");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

}  // namespace
