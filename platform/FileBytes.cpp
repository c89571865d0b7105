/*
 * Reads whole files through a 64 KiB stack buffer and replaces files by writing a temporary
 * sibling that is renamed over the target. WriteAll and WriteTarget serve WriteFileAtomic alone.
 * ReadFileBytes reports a missing file apart from other failures, so callers can treat absence as
 * empty content.
 */
#include "platform/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// Loops because write may take fewer bytes than asked. A write interrupted by a signal is retried,
// and a write of zero bytes counts as failure so the loop cannot spin.
bool WriteAll(int fd, std::string_view content) {
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// The file a write really replaces: the target of a symbolic link, else the path.
std::string WriteTarget(const std::string& path) {
    char resolved[PATH_MAX];
    struct stat info {};
    // lstat tells whether the path itself is a link, and realpath resolves the whole chain. When
    // resolution fails, as for a dangling link, the path is returned and the rename replaces the
    // link itself.
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
        realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    return path;
}

}  // namespace

ReadStatus ReadFileBytes(const std::string& path, std::string& content) {
    content.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR means a component of the path is not a folder, which is treated like absence.
        return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
    }
    char buffer[65536];
    ReadStatus status = ReadStatus::Ok;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // Bytes read before the error stay in content, but the status is Failed.
            status = ReadStatus::Failed;
            break;
        }
        if (n == 0) {
            break;
        }
        content.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return status;
}

bool WriteFileAtomic(const std::string& path, std::string_view content, unsigned newMode) {
    const std::string target = WriteTarget(path);
    struct stat info {};
    // Only the permission and special bits are kept. Since target is already resolved, stat sees
    // the real file.
    const mode_t mode = stat(target.c_str(), &info) == 0 ? info.st_mode & 07777 : newMode;
    std::string temp = target + ".XXXXXX";
    // mkostemp replaces the six X characters with unique ones. Creating the file beside the target
    // keeps the rename on one file system.
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = WriteAll(fd, content) && fchmod(fd, mode) == 0;
    // close is checked because a write error can surface only there. On any failure the temporary
    // file is removed, and the target stays untouched.
    if (close(fd) != 0 || !written || rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}
