/*
 * Reads a side file only after checking, on the opened descriptor, that it is one the program
 * could have written, and writes one whole through a temporary file that is synced and renamed
 * over it. Load calls ReadTrusted, which opens, checks with Distrust and reads with ReadBounded;
 * whatever fails a check is renamed aside by SetAside, never removed. Passing errors and failures
 * of fstat or read leave the file in place and make Load return true, as for a missing file.
 */
#include "store/SideFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/DebugOutput.h"
#include "store/AsideName.h"

namespace fs = std::filesystem;

namespace {

// Closes the descriptor when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Why the opened file is not one the program wrote; null when it may be.
const char* Distrust(const struct stat& status) {
    // The checks run on fstat of the descriptor already open, so the file checked is the file that
    // is then read, even if its name is replaced meanwhile.
    if (!S_ISREG(status.st_mode)) {
        return "not a regular file";
    }
    if (status.st_uid != geteuid()) {
        return "another owner's file";
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "writable by others";
    }
    if (static_cast<std::uintmax_t>(status.st_size) > SideFile::kMaxBytes) {
        return "too large";
    }
    return nullptr;
}

// The file's bytes, at most kMaxBytes + 1 of them (one more shows that it grew past the
// bound since `expected` was seen).
bool ReadBounded(int fd, std::uintmax_t expected, std::string& text) {
    text.clear();
    text.reserve(static_cast<size_t>(std::min(expected, SideFile::kMaxBytes) + 1));
    char chunk[1 << 16];
    // The loop stops once more than kMaxBytes bytes are held; one chunk can carry the text up to
    // 64 KiB past the bound, which the caller treats as too large.
    while (text.size() <= SideFile::kMaxBytes) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        text.append(chunk, static_cast<size_t>(got));
    }
    return true;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// The rename is on disk only once the folder is.
void SyncFolder(const fs::path& folder) {
    const FileDescriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) {
        fsync(fd.Get());
    }
}

// Errors that say nothing about what lies there: the file is left for the next start.
bool IsPassing(int error) {
    return error == EINTR || error == EMFILE || error == ENFILE || error == ENOMEM || error == EIO;
}

}  // namespace

bool SideFile::Load(std::string_view header,
                    const std::function<bool(std::string_view)>& take) const {
    bool setAside = false;
    const std::optional<std::string> text = ReadTrusted(setAside);
    if (!text) {
        return !setAside;
    }
    std::string_view rest = *text;
    // The header must be followed by a newline, so a header that is only the start of a longer
    // first line is rejected: header "v1" rejects a file that starts "v12\n".
    if (!rest.starts_with(header) || !rest.substr(header.size()).starts_with('\n')) {
        SetAside("of another kind");
        return false;
    }
    rest.remove_prefix(header.size() + 1);
    size_t refused = 0;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        // A line without its end was cut off: the program writes whole lines only.
        const bool whole = end != std::string_view::npos;
        // With no newline left, take is never called and the cut-off tail counts as one refused
        // line; every line that does read has already been handed to take before the file is set
        // aside.
        refused += !whole || !take(rest.substr(0, end)) ? 1 : 0;
        rest.remove_prefix(whole ? end + 1 : rest.size());
    }
    if (refused > 0) {
        SetAside(std::to_string(refused) + " lines that do not read");
        return false;
    }
    return true;
}

std::optional<std::string> SideFile::ReadTrusted(bool& setAside) const {
    // Without O_NONBLOCK a FIFO would hold the open until someone writes into it.
    const FileDescriptor fd(open(m_file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // A missing file and passing errors give null with setAside false; any other error, such as
    // ELOOP when the name is a link, moves the name aside.
    if (fd.Get() < 0) {
        const int error = errno;
        if (error != ENOENT && !IsPassing(error)) {
            setAside = true;
            SetAside(std::strerror(error));
        }
        return std::nullopt;
    }
    struct stat status {};
    if (fstat(fd.Get(), &status) != 0) {
        return std::nullopt;
    }
    if (const char* why = Distrust(status)) {
        setAside = true;
        SetAside(why);
        return std::nullopt;
    }
    std::string text;
    if (!ReadBounded(fd.Get(), static_cast<std::uintmax_t>(status.st_size), text)) {
        DebugOutput("message store: cannot read " + m_file.string());
        return std::nullopt;
    }
    if (text.size() > kMaxBytes) {
        setAside = true;
        SetAside("too large");
        return std::nullopt;
    }
    return text;
}

void SideFile::SetAside(const std::string& why) const {
    std::error_code error;
    // rename moves the name itself, so a link is set aside rather than its target; when the rename
    // fails, only the log tells.
    const fs::path aside = AsideName(m_file, "rejected");
    fs::rename(m_file, aside, error);
    DebugOutput("message store: " + m_file.string() + " (" + why + ") " +
                (error ? "left in place: " + error.message() : "moved to " + aside.string()));
}

bool SideFile::Replace(std::string_view text) const {
    std::error_code error;
    // remove gives false without an error when there is no file, which counts as success, since no
    // file is what was asked for.
    if (text.empty()) {
        return fs::remove(m_file, error) || !error;
    }
    // mkstemp makes the file with mode 0600, whatever the umask.
    std::string temporary = m_file.string() + ".XXXXXX";
    // mkstemp fills in the XXXXXX and makes the file in the same folder, so the rename below stays
    // on one file system.
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        DebugOutput("message store: cannot write " + m_file.string());
        return false;
    }
    // The bytes are synced before the rename, so the name never points at a file not yet on disk;
    // a failing close counts too, as it can report a write error.
    const bool written = WriteAll(fd, text) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temporary.c_str(), m_file.c_str()) != 0) {
        unlink(temporary.c_str());
        DebugOutput("message store: cannot write " + m_file.string());
        return false;
    }
    SyncFolder(m_file.parent_path());
    return true;
}
