/*
 * Writes protocol lines to one file under a mutex; Open may replace a file that is already open,
 * closing the old one under the same lock.
 */
#include "im/ProtocolLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ProtocolLog::~ProtocolLog() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool ProtocolLog::Open(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // An older file keeps its mode through O_CREAT; the log may hold addresses and ids.
    std::FILE* file = fchmod(fd, 0600) == 0 ? fdopen(fd, "w") : nullptr;
    // When fdopen fails nothing owns the descriptor, so it is closed here.
    if (file == nullptr) {
        close(fd);
        return false;
    }
    std::lock_guard lock(mutex_);
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    file_ = file;
    return true;
}

bool ProtocolLog::IsOpen() const {
    std::lock_guard lock(mutex_);
    return file_ != nullptr;
}

void ProtocolLog::Write(int level, int area, std::string_view line) {
    static const std::string kSeparator(62, '-');
    std::lock_guard lock(mutex_);
    if (file_ == nullptr) {
        return;
    }
    std::fprintf(file_, "level: %d, area: %d, ", level, area);
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fputc('\n', file_);
    std::fwrite(kSeparator.data(), 1, kSeparator.size(), file_);
    std::fputc('\n', file_);
    // Each block is flushed at once, so the file keeps every line written before the process ends
    // abruptly.
    std::fflush(file_);
}
