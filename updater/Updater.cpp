/*
 * Runs one update of the program, sharing state_ and local_ between the steps. The first check on
 * the main thread fetches the version file and keeps it as kUpdateFile only when its Ed25519
 * signature verifies. It compares the versions with the local ones and asks the member. The worker
 * then goes through the package manager when the program folder is not writable. Otherwise it
 * downloads each listed file into a temporary file in the program folder, checks its SHA-256 and
 * renames it over its target. Every path ends in Launch, or ends the process directly after a
 * verified module has run.
 */
#include "updater/Updater.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/DebugOutput.h"
#include "platform/ProcessLaunch.h"
#include "platform/ProcessList.h"
#include "platform/ProfileFile.h"
#include "updater/FileHash.h"
#include "updater/PackageUpdate.h"
#include "updater/SignedVersionFile.h"
#include "updater/UpdateTargetPath.h"
#include "updater/VersionNumber.h"
#include "web/http/CUpdaterHttpClient.h"

namespace {

// A section is read from file0 to at most file99, and stops earlier at its first missing name.
constexpr int kMaxListedFiles = 100;
constexpr const char* kProductName = "Veloria网桌面";
constexpr const char* kRestartQuestion =
    "新版本已经安装好。\n现在重新启动Veloria网桌面吗？正在进行的聊天窗口会关闭。\n"
    "选择“稍后”，下次启动时使用新版本。";

// A new, uniquely named empty file in the folder; empty when it cannot be made.
std::string MakeTempFile(const std::string& folder) {
    // mkstemps replaces the six X's and keeps the 4-character '.tmp' suffix; the file is made in
    // the folder it will be renamed within, since rename moves a file only inside one file system.
    std::string path = folder + "XXXXXX.tmp";
    const int fd = mkstemps(path.data(), 4);
    if (fd < 0)
        return {};
    close(fd);
    return path;
}

// Flushes a download to disk and gives it its final mode before it is moved in place.
bool Finish(const std::string& path, mode_t mode) {
    // fchmod and fsync need only a descriptor; the mode is set before the rename so the file never
    // appears in place with the temporary file's mode.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fchmod(fd, mode) == 0 && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

mode_t ModeFor(const UpdateEntry& entry, const std::string& target) {
    // A listed mode wins; otherwise an existing target keeps its permission bits, and a new file
    // gets 0644.
    if (entry.mode >= 0)
        return static_cast<mode_t>(entry.mode);
    struct stat info;
    if (stat(target.c_str(), &info) == 0)
        return info.st_mode & 07777;
    return 0644;
}

// A program of the program folder: its running copies are ended before it is replaced.
bool IsExecutableFile(const std::string& path) {
    struct stat info;
    // Any execute bit, for owner, group or others, makes the file count as a program.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111);
}

bool IsSha256Hex(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// "755" → 0755; -1 when absent or not an octal mode.
int ParseMode(const std::string& text) {
    // At most four octal digits: '4755' gives 04755 (2541), while '8' or '75a' gives -1.
    if (text.empty() || text.size() > 4)
        return -1;
    int mode = 0;
    for (char c : text) {
        if (c < '0' || c > '7')
            return -1;
        mode = mode * 8 + (c - '0');
    }
    return mode;
}

// Key("hash", 7) gives "hash7".
std::string Key(const char* stem, int index) {
    return stem + std::to_string(index);
}

}  // namespace

Updater::Updater(UpdaterContext context, IUpdaterHost& host, IPackageManager* packages)
    : context_(std::move(context)), host_(host), packages_(packages) {}

void Updater::LoadLocalVersions() {
    const ProfileFile file(DataPath(kLocalVersionFile));
    // A missing key gives 1000.0 for the version, so no client update is found, and 0.0 for the
    // filter, so any positive server filter version is newer.
    local_.version = ParseDecimal(file.GetString("im", "version", "1000.0"));
    local_.filter = ParseDecimal(file.GetString("im", "filter", "0.0"));
}

bool Updater::ConnectWeb(CUpdaterHttpClient& http) const {
    http.SetTimeout(context_.timeoutMs);
    return http.Connect(context_.webHost, context_.webPort);
}

bool Updater::DownloadTo(CUpdaterHttpClient& http, const std::string& urlPath,
                         const std::string& file) const {
    return http.SendGet(urlPath.c_str()) && http.ReadToFile(file) == 1;
}

bool Updater::CheckForUpdate() {
    // The flags in state_ are only ever set, so a second call still reports an update found by the
    // first, even when its own fetch fails.
    if (FetchVersionFile())
        ReadServerVersions();
    return state_.mainUpdate || state_.filterUpdate;
}

// Only a version file with a valid signature of the update key becomes update.ini; the
// client reads its server list from there.
bool Updater::FetchVersionFile() {
    // The temporary file sits in the data folder next to kUpdateFile, so the final rename replaces
    // it in one step.
    const std::string temp = MakeTempFile(DataPath(""));
    if (temp.empty())
        return false;
    CUpdaterHttpClient http(context_.checkLimitMs);
    bool ok = ConnectWeb(http) && DownloadTo(http, kVersionFileUrlPath, temp);
    http.Close();
    if (ok) {
        const auto key = ReadPublicKeyFile(FilePath(kUpdateKeyFile));
        // A missing or unreadable key file refuses the download the same way as a bad signature.
        ok = key && VerifyVersionFile(temp, *key);
        if (!ok)
            DebugOutput("updater: version file without a valid signature, ignored");
    }
    // chmod gives the kept file mode 0644 in place of the temporary file's; on any failure the
    // temporary file is removed and an existing kUpdateFile is left as it was.
    ok = ok && chmod(temp.c_str(), 0644) == 0 &&
         rename(temp.c_str(), DataPath(kUpdateFile).c_str()) == 0;
    if (!ok)
        unlink(temp.c_str());
    return ok;
}

void Updater::ReadServerVersions() {
    const ProfileFile file(DataPath(kUpdateFile));
    const std::string version = file.GetString("im", "version");
    // Without a server version nothing is flagged, not even a filter update.
    if (version.empty())
        return;
    state_.serverVersion = ParseDecimal(version);
    DebugOutput("local:" + FormatDecimal2(local_.version) +
                " server:" + FormatDecimal2(state_.serverVersion));
    // For example, local 2.10 and server 2.15 set mainUpdate; equal versions do not.
    if (local_.version < state_.serverVersion)
        state_.mainUpdate = true;
    const std::string filter = file.GetString("im", "filter");
    if (filter.empty())
        return;
    state_.serverFilterVersion = ParseDecimal(filter);
    if (local_.filter < state_.serverFilterVersion)
        state_.filterUpdate = true;
}

bool Updater::CollectList(const char* section) {
    const ProfileFile file(DataPath(kUpdateFile));
    for (int i = 0; i < kMaxListedFiles; ++i) {
        UpdateEntry entry;
        entry.name = file.GetString(section, Key("file", i));
        if (entry.name.empty())
            break;
        entry.sha256 = file.GetString(section, Key("hash", i));
        entry.mode = ParseMode(file.GetString(section, Key("mode", i)));
        // One bad name or hash refuses the whole list, and with it the run, instead of skipping
        // that one file.
        if (!UpdateTargetPath(context_.programFolder, entry.name) || !IsSha256Hex(entry.sha256)) {
            DebugOutput("updater: refused listed file " + entry.name);
            state_.refused = true;
            return false;
        }
        state_.entries.push_back(std::move(entry));
    }
    return true;
}

bool Updater::CollectUpdateFiles() {
    const size_t before = state_.entries.size();
    bool ok = true;
    // The [run] module is read only along with a client update.
    if (state_.mainUpdate && access(DataPath(kUpdateFile).c_str(), F_OK) == 0) {
        state_.module = ProfileFile(DataPath(kUpdateFile)).GetString("run", "module");
        ok = CollectList("files");
    }
    if (ok && state_.filterUpdate)
        ok = CollectList("filter");
    // A refused list removes every entry this call added, so downloads never start from part of a
    // list.
    if (!ok)
        state_.entries.resize(before);
    // True only when something was added: a server that lists no files gives false with refused
    // left unset.
    return ok && state_.entries.size() > before;
}

bool Updater::DownloadEntry(CUpdaterHttpClient& http, UpdateEntry& entry) {
    // The temporary file is made in the program folder so that ReplaceEntry can rename it over its
    // target.
    const std::string temp = MakeTempFile(context_.programFolder);
    if (temp.empty())
        return false;
    // A failed or forged download is of no use; the verified ones before it stay.
    if (!DownloadTo(http, kUpdateUrlFolder + entry.name, temp) ||
        Sha256FileHex(temp) != entry.sha256) {
        DebugOutput("updater: download failed or differs from its hash: " + entry.name);
        unlink(temp.c_str());
        return false;
    }
    const auto target = UpdateTargetPath(context_.programFolder, entry.name);
    if (!target || !Finish(temp, ModeFor(entry, *target)))
        return false;
    entry.tempPath = temp;
    return true;
}

bool Updater::DownloadUpdateFiles() {
    // One connection serves every download; the loop stops at the first failure, and later entries
    // keep an empty tempPath.
    CUpdaterHttpClient http;
    bool ok = ConnectWeb(http);
    for (UpdateEntry& entry : state_.entries) {
        if (!ok)
            break;
        ok = DownloadEntry(http, entry);
    }
    http.Close();
    return ok;
}

bool Updater::ReplaceEntry(const UpdateEntry& entry) {
    const auto target = UpdateTargetPath(context_.programFolder, entry.name);
    if (!target || entry.tempPath.empty())
        return false;
    // A running copy of an executable target is ended first; a data file is replaced as it is.
    if (IsExecutableFile(*target))
        KillProcessByPathName(*target);
    // Each failed rename waits retryWaitMs before the next try; with attempts at 0 nothing is
    // tried and the entry fails.
    for (int attempt = 0; attempt < context_.attempts; ++attempt) {
        if (rename(entry.tempPath.c_str(), target->c_str()) == 0)
            return true;
        host_.Wait(context_.retryWaitMs);
    }
    DebugOutput("updater: could not replace " + *target);
    return false;
}

bool Updater::ReplaceUpdateFiles() {
    // Stops at the first failure; files replaced before it stay replaced.
    for (const UpdateEntry& entry : state_.entries) {
        if (!ReplaceEntry(entry))
            return false;
    }
    return true;
}

bool Updater::KillProcessByPathName(const std::string& path) {
    return KillProcessByPath(path);
}

bool Updater::StartClient() {
    const std::string path = FilePath(kClientProgram);
    // Counts as started only when StartProgram returns a positive process id.
    if (access(path.c_str(), F_OK) == 0)
        return StartProgram(path, context_.clientArguments) > 0;
    host_.ShowMessage("错误", std::string(kProductName) + "程序\n\n" + path +
                                  "\n\n没找到.\n请重新下载安装" + kProductName + "!");
    // With the real host EndProcess does not return, so false is reached only with a host whose
    // EndProcess returns.
    host_.EndProcess(0);
    return false;
}

// Downloaded code runs only when it is one of the files just verified and put in place.
bool Updater::RunVerifiedModule() {
    if (state_.module.empty())
        return false;
    // Called only after every step succeeded, so each entry has been hash-checked and renamed into
    // place.
    const bool verified =
        std::any_of(state_.entries.begin(), state_.entries.end(),
                    [&](const UpdateEntry& e) { return e.name == state_.module; });
    if (!verified) {
        DebugOutput("updater: module is not a verified file, not run: " + state_.module);
        return false;
    }
    const auto path = UpdateTargetPath(context_.programFolder, state_.module);
    const int pid = path ? StartProgram(*path) : -1;
    if (pid <= 0)
        return false;
    // The updater waits for the module to end; UpdateWorker then ends the process without starting
    // the client.
    WaitProgram(pid);
    return true;
}

void Updater::WriteFilterVersion() {
    // Only the filter version is written here, with two decimals, and only after every file is in
    // place.
    ProfileFile(DataPath(kLocalVersionFile))
        .WriteString("im", "filter", FormatDecimal2(state_.serverFilterVersion));
}

void Updater::Launch() {
    StartClient();
    host_.Wait(context_.launchWaitMs);
    host_.EndProcess(0);
}

// The package of an installed program carries the filter list with the client, so only a
// newer client is offered there.
bool Updater::FirstCheck(const std::function<int()>& prompt) {
    if (CheckForUpdate()) {
        // In a folder the updater cannot write, only a client update is offered, and only through
        // the system's package update.
        if (!context_.programFolderWritable) {
            const std::string offer = std::string(kProductName) + "发现新版本 " +
                                      FormatDecimal2(state_.serverVersion) +
                                      "。\n是否现在通过系统的软件更新安装？";
            if (state_.mainUpdate && host_.Ask(offer, "立即更新", "暂不"))
                return true;
        } else if (prompt() == 1) {
            return true;
        }
    }
    // Launch ends the process, so false is returned only with a host whose EndProcess returns.
    Launch();
    return false;
}

bool Updater::ClientRunning() const {
    std::vector<ProcessImage> all;
    // When the process list cannot be read, the client counts as not running and no restart is
    // offered.
    if (!ListProcesses(all))
        return false;
    char resolved[PATH_MAX];
    const std::string path = FilePath(kClientProgram);
    // The client path is resolved so it matches process image paths reached through links; an
    // unresolvable path is compared as it is.
    const std::string image = realpath(path.c_str(), resolved) ? resolved : path;
    return std::any_of(all.begin(), all.end(),
                       [&](const ProcessImage& p) { return p.path == image; });
}

// A client that runs keeps the old version until it starts again; it is ended only when the
// member agrees, and then it runs its own exit first (SIGTERM), as at the end of a session.
void Updater::OfferRestart() {
    if (ClientRunning() && host_.Ask(kRestartQuestion, "立即重启", "稍后"))
        KillProcessByPath(FilePath(kClientProgram), context_.clientExitGraceMs);
}

void Updater::UpdateThroughPackageManager() {
    host_.PostToWindow(UM_UPDATE_STARTED, 0);
    // packages_ may be null; PackageUpdate then gives the member the command to run instead.
    const PackageUpdateResult result =
        PackageUpdate(packages_, host_, context_.packageSilenceLimitMs).Run();
    host_.PostToWindow(UM_UPDATE_FINISHED, result.updated ? kUpdateDone : kUpdateFailed);
    if (result.updated)
        OfferRestart();
    else
        host_.ShowMessage(kProductName, result.message);
    Launch();
}

void Updater::UpdateWorker() {
    if (!context_.programFolderWritable) {
        UpdateThroughPackageManager();
        return;
    }
    bool failed = false;
    if (CheckForUpdate()) {
        host_.PostToWindow(UM_UPDATE_STARTED, 0);
        // Each step runs only after the one before it succeeded.
        const bool done = CollectUpdateFiles() && DownloadUpdateFiles() && ReplaceUpdateFiles();
        if (done && state_.filterUpdate)
            WriteFilterVersion();
        // A module that ran ends the process here, skipping the finished message and Launch.
        if (done && RunVerifiedModule()) {
            host_.EndProcess(0);
            return;
        }
        // Empty lists leave nothing to do, which is not a failure.
        failed = !done && (state_.refused || !state_.entries.empty());
    }
    // A refused list reports failure even though its entries were removed; a failed download or
    // rename reports failure through the entries still listed.
    host_.PostToWindow(UM_UPDATE_FINISHED, failed ? kUpdateFailed : kUpdateDone);
    Launch();
}
