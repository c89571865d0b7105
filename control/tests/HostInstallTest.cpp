// parlo-host --install and --uninstall on the test program's own HOME and XDG folders.
#include <gtest/gtest.h>
#include <json/json.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>

#include "control/tests/ControlTestSupport.h"

namespace fs = std::filesystem;

namespace {
struct ProgramRun {
    // Stays -1 when popen fails or the program does not exit normally.
    int status = -1;
    std::string output;
};

// A program folder with the host and the two manifests of the build.
class InstalledHost {
public:
    InstalledHost() {
        // Each instance gets a fresh temporary folder, so two instances give two different host
        // paths.
        for (const char* file : {"parlo-host", "parlo-host.json", "parlo-host-firefox.json"})
            fs::copy_file(fs::path(LUMORA_PROGRAM_DIR) / file, folder_.Path() + file);
    }
    std::string Host() const { return folder_.Path() + "parlo-host"; }

    ProgramRun Start(const char* option) const {
        ProgramRun run;
        // The shell merges stderr into the captured output.
        FILE* pipe = popen((Host() + " " + option + " 2>&1").c_str(), "r");
        if (!pipe)
            return run;
        char buffer[512];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            run.output.append(buffer, n);
        const int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

private:
    TempFolder folder_;
};

struct Target {
    std::string path;
    const char* allowKey;  // how the browser names the extensions it lets in
};

std::vector<Target> Targets() {
    // The global test environment gives these variables the test program's own folders.
    const std::string config = getenv("XDG_CONFIG_HOME");
    const std::string home = getenv("HOME");
    return {
        {config + "/chromium/NativeMessagingHosts/com.veloria.parlo.json", "allowed_origins"},
        {config + "/google-chrome/NativeMessagingHosts/com.veloria.parlo.json", "allowed_origins"},
        {home + "/.mozilla/native-messaging-hosts/com.veloria.parlo.json", "allowed_extensions"},
    };
}

Json::Value ReadJson(const std::string& path) {
    Json::Value value;
    std::istringstream(ReadText(path)) >> value;
    return value;
}

// One line per manifest, as the host prints them.
std::string Lines(const char* said) {
    // The expected output: the same word before each target's path, in the order of Targets.
    std::string lines;
    for (const Target& target : Targets())
        lines += std::string(said) + ": " + target.path + "\n";
    return lines;
}

void RemoveTargets() {
    for (const Target& target : Targets())
        fs::remove(target.path);
}
}  // namespace

TEST(HostInstall, InstallsEachBrowsersManifestOnceAndUninstallRemovesThem) {
    // Starting without manifests makes the first install write all three.
    RemoveTargets();
    const InstalledHost host;
    ProgramRun run = host.Start("--install");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, Lines("已写入"));
    for (const Target& target : Targets()) {
        // Each manifest names the host, uses stdio, points at this copy and lets in exactly one
        // extension.
        const Json::Value manifest = ReadJson(target.path);
        EXPECT_EQ(manifest["name"], "com.veloria.parlo") << target.path;
        EXPECT_EQ(manifest["type"], "stdio");
        EXPECT_EQ(manifest["path"], host.Host());
        ASSERT_EQ(manifest[target.allowKey].size(), 1u) << target.path;
    }

    // A repeat install leaves the files as they are and prints a different word than the first
    // run.
    run = host.Start("--install");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, Lines("已是最新"));

    run = host.Start("--uninstall");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, Lines("已删除"));
    // Uninstall removes the manifest files but keeps their folders.
    for (const Target& target : Targets()) {
        EXPECT_FALSE(fs::exists(target.path)) << target.path;
        EXPECT_TRUE(fs::is_directory(fs::path(target.path).parent_path()));
    }

    // A repeat uninstall still exits with 0 and prints its own word per manifest.
    run = host.Start("--uninstall");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, Lines("不存在,无需删除"));
}

TEST(HostInstall, AHostInAnotherFolderTakesTheManifestsOver) {
    RemoveTargets();
    const InstalledHost before;
    ASSERT_EQ(before.Start("--install").status, 0);
    const InstalledHost after;
    // The manifests that hold the first folder's path are rewritten for the second and printed
    // with the same word as a first install.
    const ProgramRun run = after.Start("--install");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, Lines("已写入"));
    for (const Target& target : Targets())
        EXPECT_EQ(ReadJson(target.path)["path"], after.Host());
    RemoveTargets();
}

TEST(HostInstall, AFolderThatCannotBeWrittenFailsOnlyItsManifest) {
    RemoveTargets();
    const std::vector<Target> targets = Targets();
    // A plain file in place of the first target's folder makes that write fail, while the other
    // two are still written and the exit code is 1.
    const fs::path blocked = fs::path(targets[0].path).parent_path();
    fs::remove_all(blocked);
    WriteText(blocked.string(), "not a folder");
    const ProgramRun run = InstalledHost().Start("--install");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "无法写入: " + targets[0].path + "\n已写入: " + targets[1].path +
                              "\n已写入: " + targets[2].path + "\n");
    // The blocking file is removed so that later tests can create the folder again.
    fs::remove(blocked);
    RemoveTargets();
}
