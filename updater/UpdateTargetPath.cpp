/*
 * Maps a name from a version file to a path under the program folder, or to nothing. Names are
 * first refused by their text alone. The name is then joined to the folder with '\\' turned into
 * '/'. The nearest existing folder of the result is resolved through links and must lie in the
 * resolved program folder.
 */
#include "updater/UpdateTargetPath.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace {

bool NameLooksSafe(std::string_view name) {
    // '..' is refused anywhere in the name, so 'a..b' is refused as well.
    return !name.empty() && name.front() != '/' && name.front() != '\\' && name.back() != '/' &&
           name.back() != '\\' && name.find("..") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string Resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The nearest folder of the target that exists must resolve into the program folder.
bool StaysInside(const std::string& folder, const std::string& target) {
    const std::string root = Resolved(folder);
    if (root.empty())
        return false;
    std::string parent = ParentOf(target);
    // Walks up until something exists: for folder /opt/app/ and name 'lib\\new\\a.so' with no lib
    // folder yet, parent goes from /opt/app/lib/new to /opt/app/lib to /opt/app, which resolves to
    // the root.
    while (!parent.empty() && !Exists(parent))
        parent = ParentOf(parent);
    const std::string resolved = Resolved(parent);
    // The '/' after root keeps /opt/application from passing for /opt/app.
    return resolved == root || resolved.starts_with(root + "/");
}

}  // namespace

std::optional<std::string> UpdateTargetPath(const std::string& folder, std::string_view name) {
    if (!NameLooksSafe(name))
        return std::nullopt;
    std::string target = folder;
    for (char c : name)
        target += c == '\\' ? '/' : c;
    if (!StaysInside(folder, target))
        return std::nullopt;
    return target;
}
