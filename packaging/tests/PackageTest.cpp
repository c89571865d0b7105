// The package that ./dev.sh package builds, as a machine gets it: what it holds, unpacked
// into a folder of the test, and the client from it logging in against the site stand-in
// while nobody may write into its program folder. Skipped while no package is built.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/NamedObjects.h"
#include "devsite/MemberSeeder.h"
#include "devsite/ProgramFolderWriter.h"
#include "packaging/tests/BuiltPackage.h"
#include "platform/NamedMutex.h"
#include "platform/ProcessLaunch.h"
#include "tests/integration/DevSiteFixture.h"
#include "tests/support/IsolatedUserFolders.h"
#include "tests/support/PollUntil.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFile.h"

namespace fs = std::filesystem;

namespace {

testing::Environment* const kIsolated = testing::AddGlobalTestEnvironment(new IsolatedUserFolders);

const std::string kInstallDir = LUMORA_INSTALL_DIR;  // "/opt/lumora"
// The program folder as the package lists it ("opt/lumora/").
const std::string kListedProgramFolder = fs::path(kInstallDir).relative_path().string() + "/";
const std::string kAppId = LUMORA_APP_ID;
const int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

std::string IconPath(int size, const std::string& name) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    return "usr/share/icons/hicolor/" + folder + "/apps/" + name + ".png";
}

struct BrowserFolder {
    std::string system;    // where the package puts the browser's manifest
    std::string user;      // where parlo-host --install puts it, below the isolated root
    const char* allowKey;  // how that browser names the extensions it lets in
};

std::vector<BrowserFolder> BrowserFolders() {
    const std::string config = getenv("XDG_CONFIG_HOME");
    const std::string home = getenv("HOME");
    const std::string file = "com.veloria.parlo.json";
    return {
        {"etc/chromium/native-messaging-hosts/" + file,
         config + "/chromium/NativeMessagingHosts/" + file, "allowed_origins"},
        {"etc/opt/chrome/native-messaging-hosts/" + file,
         config + "/google-chrome/NativeMessagingHosts/" + file, "allowed_origins"},
        {"usr/lib/mozilla/native-messaging-hosts/" + file,
         home + "/.mozilla/native-messaging-hosts/" + file, "allowed_extensions"},
    };
}

// A running process's arguments, program first; empty when it is gone.
std::vector<std::string> CommandLineOf(int pid) {
    const std::string text = ReadText("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> args;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\0', start), text.size());
        args.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

// A child of this process running the program; 0 when there is none.
int ChildRunning(const std::string& program) {
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string stat = ReadText(entry.path() / "stat");
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        std::istringstream fields(stat.substr(stat.rfind(')') + 1));
        std::string state;
        int parent = 0;
        fields >> state >> parent;
        const int pid = std::stoi(name);
        const std::vector<std::string> args = CommandLineOf(pid);
        if (parent == getpid() && !args.empty() && args[0] == program) {
            return pid;
        }
    }
    return 0;
}

// The paths dpkg-deb lists, without "./" and without a link's " -> target".
std::set<std::string> ListedPaths(const std::string& listing) {
    std::set<std::string> paths;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find(" ./");
        if (start == std::string::npos) {
            continue;
        }
        std::string path = line.substr(start + 3, line.find(" -> ") - start - 3);
        if (!path.empty() && path.back() != '/') {
            paths.insert(path);
        }
    }
    return paths;
}

// The files a program folder holds once the build has laid it out, as package paths.
std::set<std::string> ProgramFolderFiles() {
    std::vector<std::string> built(std::begin(kPackagedPrograms), std::end(kPackagedPrograms));
    built.insert(built.end(), {"parlo-host.json", "parlo-host-firefox.json", "update_key.pub"});
    std::set<std::string> files;
    for (const std::string& file : built) {
        if (fs::exists(fs::path(LUMORA_PROGRAM_DIR) / file)) {
            files.insert(kListedProgramFolder + file);
        }
    }
    const fs::path dist = fs::path(LUMORA_SOURCE_DIR) / "dist";
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dist)) {
        const std::string relative = fs::relative(entry.path(), dist).string();
        if (entry.is_regular_file() && relative != "emoticon/LICENSE") {
            files.insert(kListedProgramFolder + relative);
        }
    }
    return files;
}

Json::Value ReadJson(const fs::path& path) {
    Json::Value value;
    std::istringstream(ReadText(path)) >> value;
    return value;
}

// The value of "Key=" in a desktop entry ("" when missing).
std::string DesktopValue(const std::string& entry, const std::string& key) {
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return "";
}

// Width and height from a PNG's header; 0 when the file is not a PNG.
std::pair<int, int> PngSize(const fs::path& path) {
    const std::string bytes = ReadText(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        return {0, 0};
    }
    const auto number = [&bytes](size_t at) {
        int value = 0;
        for (size_t i = at; i < at + 4; ++i) {
            value = value * 256 + static_cast<unsigned char>(bytes[i]);
        }
        return value;
    };
    return {number(16), number(20)};
}

using FolderSnapshot = std::map<std::string, std::pair<uintmax_t, fs::file_time_type>>;

// Every entry below a folder with its size and time, to see whether anything was written.
FolderSnapshot Snapshot(const fs::path& folder) {
    FolderSnapshot entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        entries[fs::relative(entry.path(), folder).string()] = {
            entry.is_regular_file() ? entry.file_size() : 0, entry.last_write_time()};
    }
    return entries;
}

// The entries made, changed or removed between two snapshots.
std::vector<std::string> Changes(const FolderSnapshot& before, const FolderSnapshot& after) {
    std::vector<std::string> changed;
    for (const auto& [path, state] : after) {
        const auto old = before.find(path);
        if (old == before.end() || old->second != state) {
            changed.push_back(path);
        }
    }
    for (const auto& [path, state] : before) {
        if (!after.count(path)) {
            changed.push_back(path);
        }
    }
    return changed;
}

// Takes every write bit off a tree while it lives, as a system folder is for its users;
// gives the owner's back so that the tree can be removed.
class ReadOnlyTree {
public:
    explicit ReadOnlyTree(fs::path root) : root_(std::move(root)) {
        Change(fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
               fs::perm_options::remove);
    }
    ~ReadOnlyTree() { Change(fs::perms::owner_write, fs::perm_options::add); }
    ReadOnlyTree(const ReadOnlyTree&) = delete;
    ReadOnlyTree& operator=(const ReadOnlyTree&) = delete;

private:
    void Change(fs::perms bits, fs::perm_options how) {
        fs::permissions(root_, bits, how);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_)) {
            fs::permissions(entry.path(), bits, how);
        }
    }

    fs::path root_;
};

// Runs the package's launcher as on a machine that installed the package: in a mount
// namespace of its own, where the unpacked program folder, read-only, is the folder the
// launcher names. The launcher's process id; -1 with errno set when the namespace cannot be
// made (EPERM: private mounts need root).
int StartInstalled(const fs::path& launcher, const fs::path& programFolder,
                   std::vector<std::string> args) {
    // The client outlives the updater that starts it and then becomes this process's
    // child, to be found and waited for.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const std::string installDir = kInstallDir;
    const std::string parent = fs::path(kInstallDir).parent_path().string();
    const std::string folder = programFolder.string();
    std::vector<char*> argv{const_cast<char*>(launcher.c_str())};
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // Nothing of this reaches the machine's own mounts; the tmpfs hides its /opt.
        const bool placed =
            unshare(CLONE_NEWNS) == 0 &&
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount("tmpfs", parent.c_str(), "tmpfs", 0, "mode=0755") == 0 &&
            mkdir(installDir.c_str(), 0755) == 0 &&
            mount(folder.c_str(), installDir.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0 &&
            mount(nullptr, installDir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                  nullptr) == 0;
        if (placed) {
            execv(argv[0], argv.data());
        }
        const int error = errno;
        (void)!write(report[1], &error, sizeof error);
        _exit(127);
    }
    close(report[1]);
    int error = 0;
    const bool failed = pid < 0 || read(report[0], &error, sizeof error) == sizeof error;
    close(report[0]);
    if (!failed) {
        return pid;
    }
    if (pid > 0) {
        waitpid(pid, nullptr, 0);
    }
    errno = pid < 0 ? errno : error;
    return -1;
}

// The member's data folder with the demo account saved, as a member who logged in before
// leaves it.
fs::path DataFolderWithSavedAccount() {
    const fs::path dataFolder = fs::path(getenv("XDG_DATA_HOME")) / "lumora";
    fs::create_directories(dataFolder);
    fs::permissions(dataFolder, fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_TRUE(SaveAccount(dataFolder.string() + "/", DemoAccount::kEmail, DemoAccount::kPassword,
                            DemoAccount::kUid));
    return dataFolder;
}

class PackageTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!PackageOfThisBuild()) {
            return;
        }
        root_ = std::make_unique<TempFolder>();
        unpacked_ = RunProgram({"dpkg-deb", "-x", LUMORA_PACKAGE_FILE, root_->Path()});
    }
    static void TearDownTestSuite() { root_.reset(); }

    void SetUp() override {
        if (root_ == nullptr) {
            GTEST_SKIP() << "no package of this build at " << LUMORA_PACKAGE_FILE
                         << "; ./dev.sh package makes it";
        }
        ASSERT_EQ(unpacked_.status, 0) << unpacked_.output;
    }

    // A path of the package in the unpacked tree ("/opt/lumora/x" or "opt/lumora/x").
    static fs::path Unpacked(const std::string& path) {
        return fs::path(root_->Path()) / fs::path(path).relative_path();
    }

    static std::unique_ptr<TempFolder> root_;
    static ProgramRun unpacked_;
};

std::unique_ptr<TempFolder> PackageTest::root_;
ProgramRun PackageTest::unpacked_;

TEST_F(PackageTest, HoldsTheProgramFolderAsBuiltAndTheDesktopFiles) {
    const ProgramRun listing = RunProgram({"dpkg-deb", "--contents", LUMORA_PACKAGE_FILE});
    ASSERT_EQ(listing.status, 0) << listing.output;
    const std::set<std::string> listed = ListedPaths(listing.output);

    std::set<std::string> programFolder;
    for (const std::string& path : listed) {
        if (path.rfind(kListedProgramFolder, 0) == 0) {
            programFolder.insert(path);
        }
    }
    EXPECT_EQ(programFolder, ProgramFolderFiles());

    std::vector<std::string> desktop = {
        "usr/bin/lumora_talk",
        "usr/share/applications/" + kAppId + ".desktop",
        "usr/share/metainfo/" + kAppId + ".metainfo.xml",
        "usr/share/man/man1/lumora_talk.1.gz",
        "usr/share/doc/lumora/copyright",
        "usr/share/doc/lumora/changelog.gz",
        fs::path(LUMORA_APT_SOURCE).relative_path().string(),
        fs::path(LUMORA_ARCHIVE_KEYRING).relative_path().string(),
    };
    for (int size : kIconSizes) {
        desktop.push_back(IconPath(size, kAppId));
    }
    for (const BrowserFolder& browser : BrowserFolders()) {
        desktop.push_back(browser.system);
    }
    for (const std::string& path : desktop) {
        EXPECT_TRUE(listed.count(path)) << path << " is not in the package";
    }
}

// The programs load libcurl at run time, where the shared-library scan cannot see it: the
// package must still depend on the Debian package that holds it.
TEST_F(PackageTest, DependsOnThePackageOfTheLibraryLoadedAtRunTime) {
    const ProgramRun cache = RunProgram({"ldconfig", "-p"});
    ASSERT_EQ(cache.status, 0) << cache.output;
    const std::string soname = LUMORA_CURL_SONAME;
    const size_t named = cache.output.find(soname + " (");
    ASSERT_NE(named, std::string::npos) << soname << " is not installed";
    const size_t path = cache.output.find("=> ", named) + 3;
    // dpkg knows the library's file by its own path, not by a link to it (/lib, the SONAME).
    const fs::path library =
        fs::canonical(cache.output.substr(path, cache.output.find('\n', path) - path));
    const ProgramRun owner = RunProgram({"dpkg-query", "-S", library.string()});
    ASSERT_EQ(owner.status, 0) << owner.output;
    const std::string package = owner.output.substr(0, owner.output.find(':'));

    const ProgramRun depends = RunProgram({"dpkg-deb", "-f", LUMORA_PACKAGE_FILE, "Depends"});
    ASSERT_EQ(depends.status, 0) << depends.output;
    EXPECT_NE((", " + depends.output).find(", " + package), std::string::npos)
        << package << " is not in: " << depends.output;
    // The Wayland platform plug-in is loaded at run time as well.
    EXPECT_NE((", " + depends.output).find(", qt6-wayland"), std::string::npos) << depends.output;
}

TEST_F(PackageTest, LauncherStartsTheUpdaterOfTheProgramFolder) {
    const fs::path launcher = Unpacked("usr/bin/lumora_talk");
    ASSERT_EQ(access(launcher.c_str(), X_OK), 0) << launcher;
    const std::string script = ReadText(launcher);
    EXPECT_EQ(script.rfind("#!/bin/sh\n", 0), 0u) << script;
    const std::string updater = kInstallDir + "/lumora_Renewa";
    EXPECT_NE(script.find("\nexec " + updater + " \"$@\"\n"), std::string::npos) << script;
    EXPECT_EQ(access(Unpacked(updater).c_str(), X_OK), 0) << updater;
}

TEST_F(PackageTest, MenuEntryNamesTheLauncherAndAnIconOfEverySize) {
    const std::string entry = ReadText(Unpacked("usr/share/applications/" + kAppId + ".desktop"));
    EXPECT_EQ(DesktopValue(entry, "Name"), "Veloria网桌面");
    EXPECT_EQ(DesktopValue(entry, "Exec"), "lumora_talk");
    EXPECT_TRUE(fs::exists(Unpacked("usr/bin/" + DesktopValue(entry, "Exec"))));
    const std::string icon = DesktopValue(entry, "Icon");
    EXPECT_EQ(icon, kAppId);
    for (int size : kIconSizes) {
        EXPECT_EQ(PngSize(Unpacked(IconPath(size, icon))), std::make_pair(size, size)) << size;
    }
    // Drawn from the program's own icon: the size it was drawn at is that very picture.
    EXPECT_EQ(ReadText(Unpacked(IconPath(32, icon))),
              ReadText(fs::path(LUMORA_SOURCE_DIR) / "ui/res/icon225.png"));
    const std::string metainfo =
        ReadText(Unpacked("usr/share/metainfo/" + kAppId + ".metainfo.xml"));
    EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">" + kAppId + ".desktop</launchable>"),
              std::string::npos);
}

// The system-wide manifests are what `parlo-host --install` writes for one user, with the
// installed host's path.
TEST_F(PackageTest, BrowserManifestsNameTheInstalledHostAsTheHostsInstallerDoes) {
    const std::string host = kInstallDir + "/parlo-host";
    const ProgramRun install = RunProgram({Unpacked(host).string(), "--install"});
    ASSERT_EQ(install.status, 0) << install.output;
    for (const BrowserFolder& browser : BrowserFolders()) {
        SCOPED_TRACE(browser.system);
        const fs::path link = Unpacked(browser.system);
        ASSERT_TRUE(fs::is_symlink(link));
        const Json::Value manifest = ReadJson(Unpacked(fs::read_symlink(link).string()));
        EXPECT_EQ(manifest["path"].asString(), host);
        EXPECT_TRUE(manifest.isMember(browser.allowKey));
        Json::Value perUser = ReadJson(browser.user);
        EXPECT_EQ(perUser["path"].asString(), Unpacked(host).string());
        perUser["path"] = host;
        EXPECT_EQ(perUser, manifest);
    }
    EXPECT_EQ(RunProgram({Unpacked(host).string(), "--uninstall"}).status, 0);
}

TEST_F(PackageTest, ClientLogsInWithItsFilesInTheDataFolderOfTheMember) {
    DevSiteFixture site;
    std::string error;
    ASSERT_TRUE(site.Start(&error)) << error;
    const fs::path dataFolder = DataFolderWithSavedAccount();

    const fs::path programFolder = Unpacked(kInstallDir);
    const ReadOnlyTree readOnly(programFolder);
    const auto before = Snapshot(programFolder);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int pid = StartProgram((programFolder / "lumora_talk").string());
    ASSERT_GT(pid, 0);
    const bool loggedIn = PollUntil([] { return NamedMutex::Exists(kLoginStateMutexName); },
                                    std::chrono::seconds(20));
    kill(pid, SIGTERM);
    ASSERT_TRUE(WaitProgram(pid));

    EXPECT_TRUE(loggedIn);
    EXPECT_TRUE(
        fs::is_regular_file(dataFolder / "users" / std::to_string(DemoAccount::kUid) / "msg.db"));
    EXPECT_EQ(Changes(before, Snapshot(programFolder)), std::vector<std::string>{})
        << "written into the program folder";
}

// What the menu and the shell run hands its arguments through the updater to the client as
// they came: the client logs with "/log", and "?uid=" is there for it to open the chat.
TEST_F(PackageTest, LauncherHandsItsArgumentsToTheInstalledClient) {
    DevSiteFixture site;
    std::string error;
    ASSERT_TRUE(site.Start(&error)) << error;
    const fs::path dataFolder = DataFolderWithSavedAccount();
    fs::remove(dataFolder / "log.txt");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::vector<std::string> args = {"?uid=10002", "/log", "两个 词"};

    const int launcher =
        StartInstalled(Unpacked("usr/bin/lumora_talk"), Unpacked(kInstallDir), args);
    if (launcher < 0 && errno == EPERM) {
        GTEST_SKIP() << "no private mounts here: the installed layout needs root";
    }
    ASSERT_GT(launcher, 0) << std::strerror(errno);
    // The updater starts the client, waits a little and ends.
    int status = -1;
    ASSERT_EQ(waitpid(launcher, &status, 0), launcher);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string client = kInstallDir + "/lumora_talk";
    const int pid = ChildRunning(client);
    ASSERT_GT(pid, 0) << "no client running";
    const std::vector<std::string> commandLine = CommandLineOf(pid);
    const bool loggedIn = PollUntil([] { return NamedMutex::Exists(kLoginStateMutexName); },
                                    std::chrono::seconds(20));
    kill(pid, SIGTERM);
    ASSERT_TRUE(WaitProgram(pid));

    std::vector<std::string> expected = {client};
    expected.insert(expected.end(), args.begin(), args.end());
    EXPECT_EQ(commandLine, expected);
    EXPECT_TRUE(loggedIn);
    EXPECT_NE(ReadText(dataFolder / "log.txt"), "") << "no protocol log";
}

}  // namespace
