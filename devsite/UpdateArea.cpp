/*
 * Serves one file of the update folder by name. SafeName first refuses names that would leave the
 * folder, and stat must then find a regular file, which is read whole as binary. Every refusal or
 * read failure gives the same 404.
 */
#include "devsite/UpdateArea.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

// Checks each segment between slashes. "debian/" fails on its empty last segment and "a//b" on the
// empty middle one, as do "." and "..".
bool SafeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        const size_t slash = name.find('/', start);
        const std::string_view part = name.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    return true;
}

}  // namespace

SiteAnswer UpdateArea::File(std::string_view name) const {
    const SiteAnswer missing{404, "text/plain; charset=utf-8", "not found"};
    if (folder_.empty() || !SafeName(name)) {
        return missing;
    }
    const std::string path = folder_ + "/" + std::string(name);
    struct stat info {};
    // S_ISREG turns away directories, so a folder name such as "debian" answers 404 rather than a
    // listing.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return missing;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in) {
        return missing;
    }
    return SiteAnswer{200, "application/octet-stream", bytes.str()};
}
