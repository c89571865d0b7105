/*
 * Works out the program's per-user folders from XDG variables, the account's home folder or fixed
 * fallbacks. Runtime, config and data folders pass through MakePrivateFolder, which builds missing
 * parents and narrows the last folder to owner-only access; XdgConfigHome and HomeDir only compute
 * paths. DataFolder decides once per process, so later changes to the environment or to the
 * program folder's mode are not seen.
 */
#include "platform/RuntimeDir.h"

#include "platform/ProgramFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// An environment folder counts only when it is an absolute path, as the XDG rules say.
const char* AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

// Creates every missing folder of the path; the last one gets mode 0700.
void MakePrivateFolder(const std::string& path) {
    // Each slash after the first character ends a parent: "/run/user/1000/lumora/" gives mkdir on
    // "/run", "/run/user", "/run/user/1000" and "/run/user/1000/lumora"; errors such as an
    // existing folder are ignored.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0700);
    }
    const std::string folder = path.substr(0, path.find_last_not_of('/') + 1);
    mkdir(folder.c_str(), 0700);
    struct stat info {};
    // The mode is tightened only for a real folder (lstat does not follow a symlink) owned by the
    // real user, and only when group or other bits are set.
    if (lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
        (info.st_mode & 077) != 0) {
        chmod(folder.c_str(), 0700);
    }
}

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

}  // namespace

std::string RuntimeDir() {
    std::string folder;
    if (const char* runtime = AbsoluteEnv("XDG_RUNTIME_DIR")) {
        folder = WithSlash(runtime) + "lumora/";
    } else {
        folder = "/tmp/lumora-" + std::to_string(getuid()) + "/";
    }
    MakePrivateFolder(folder);
    return folder;
}

std::string HomeDir() {
    if (const char* home = AbsoluteEnv("HOME")) {
        return home;
    }
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/tmp";
}

std::string XdgConfigHome() {
    if (const char* config = AbsoluteEnv("XDG_CONFIG_HOME")) {
        return WithSlash(config);
    }
    return WithSlash(HomeDir()) + ".config/";
}

std::string ConfigDir() {
    const std::string folder = XdgConfigHome() + "lumora/";
    MakePrivateFolder(folder);
    return folder;
}

bool IsWritableByUser(const std::string& folder) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        access(folder.c_str(), W_OK) != 0) {
        return false;
    }
    if (info.st_uid == geteuid()) {
        return (info.st_mode & S_IWUSR) != 0;
    }
    // A folder owned by someone else is judged by its group write bit when group_member finds the
    // user in its group, else by the other write bit.
    return (info.st_mode & (group_member(info.st_gid) != 0 ? S_IWGRP : S_IWOTH)) != 0;
}

std::string DataFolderFor(const std::string& programFolder) {
    std::string folder;
    if (const char* data = AbsoluteEnv("LUMORA_DATA_DIR")) {
        folder = WithSlash(data);
    } else if (IsWritableByUser(programFolder)) {
        // An existing writable program folder is used as it stands, neither created nor narrowed.
        return WithSlash(programFolder);
    } else if (const char* xdgData = AbsoluteEnv("XDG_DATA_HOME")) {
        folder = WithSlash(xdgData) + "lumora/";
    } else {
        folder = WithSlash(HomeDir()) + ".local/share/lumora/";
    }
    MakePrivateFolder(folder);
    return folder;
}

std::string DataFolder() {
    static const std::string folder = DataFolderFor(ProgramFolder());
    return folder;
}
