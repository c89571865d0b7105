#include "store/PendingNotesFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "common/Base64.h"
#include "platform/DebugOutput.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "lumora pending notes 1\n";

template <class Number>
bool ReadNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Splits "a\tb\tc\td" into exactly four fields.
bool SplitFields(std::string_view line, std::string_view (&fields)[4]) {
    for (int i = 0; i < 3; ++i) {
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            return false;
        }
        fields[i] = line.substr(0, tab);
        line.remove_prefix(tab + 1);
    }
    fields[3] = line;
    return line.find('\t') == std::string_view::npos;
}

bool ReadNote(std::string_view line, ReceivedMessage& note) {
    std::string_view fields[4];
    if (!SplitFields(line, fields) || !ReadNumber(fields[0], note.id) ||
        !ReadNumber(fields[1], note.Date)) {
        return false;
    }
    note.uid = Base64Decode(fields[2]);
    note.body = Base64Decode(fields[3]);
    return !note.uid.empty();
}

std::string NotesText(const std::vector<ReceivedMessage>& notes) {
    std::string text(kHeader);
    for (const ReceivedMessage& note : notes) {
        text += std::to_string(note.id) + '\t' + std::to_string(note.Date) + '\t' +
                Base64Encode(note.uid) + '\t' + Base64Encode(note.body) + '\n';
    }
    return text;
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
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

PendingNotesFile::PendingNotesFile(const fs::path& memberFolder)
    : m_file(memberFolder / "pending-notes.txt") {}

std::vector<ReceivedMessage> PendingNotesFile::Load() const {
    std::ifstream in(m_file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<ReceivedMessage> notes;
    if (text.compare(0, kHeader.size(), kHeader) != 0) {
        return notes;
    }
    size_t at = kHeader.size();
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        ReceivedMessage note;
        if (ReadNote(std::string_view(text).substr(at, end - at), note)) {
            notes.push_back(std::move(note));
        }
    }
    return notes;
}

bool PendingNotesFile::Save(const std::vector<ReceivedMessage>& notes) const {
    std::error_code error;
    if (notes.empty()) {
        return fs::remove(m_file, error) || !error;
    }
    // mkstemp makes the file with mode 0600, whatever the umask.
    std::string temporary = m_file.string() + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        DebugOutput("message store: cannot write " + m_file.string());
        return false;
    }
    const bool written = WriteAll(fd, NotesText(notes)) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temporary.c_str(), m_file.c_str()) != 0) {
        unlink(temporary.c_str());
        DebugOutput("message store: cannot write " + m_file.string());
        return false;
    }
    SyncFolder(m_file.parent_path());
    return true;
}
