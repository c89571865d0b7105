#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/RuntimeDir.h"

namespace {

// Names such as "Global\\x" or ones with "/" or ".." must stay one file inside the
// runtime folder.
std::string FileNameFor(std::string_view name) {
    std::string file;
    for (char c : name) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        file += safe ? c : '_';
    }
    if (file.empty() || file.front() == '.') {
        file.insert(0, 1, '_');
    }
    return file + ".lock";
}

}  // namespace

NamedMutex::~NamedMutex() {
    Close();
}

std::string NamedMutex::PathFor(std::string_view name) {
    return RuntimeDir() + FileNameFor(name);
}

bool NamedMutex::Create(std::string_view name) {
    Close();
    const std::string path = PathFor(name);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

void NamedMutex::Close() {
    if (fd_ < 0) {
        return;
    }
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
    path_.clear();
}

bool NamedMutex::Exists(std::string_view name) {
    // A lock taken through a fresh open file description conflicts with every holder,
    // this process's own included.
    const int fd = open(PathFor(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!held) {
        flock(fd, LOCK_UN);
    }
    close(fd);
    return held;
}
