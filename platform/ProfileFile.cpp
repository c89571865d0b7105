/*
 * Reads and edits INI text by the rules of the Windows profile functions, working on the whole
 * file text each time. The anonymous Find walks the lines once and records every matching key line
 * of the section and where the first such section's content ends. The member Find takes the first
 * of those matches. WriteString replaces the first matching line, inserts after the section's last
 * content line, or appends a new section, then writes the whole file atomically; DeleteKey removes
 * every matching line. Writes from all threads share one mutex, so their read-modify-write cycles
 * do not interleave.
 */
#include "platform/ProfileFile.h"

#include <sys/stat.h>

#include <mutex>
#include <optional>
#include <vector>

#include "common/AsciiCase.h"
#include "common/LeadingInt.h"
#include "platform/FileBytes.h"

namespace {

// Writes of every profile file of the process go one at a time, so that two threads
// saving settings at once cannot lose each other's values.
std::mutex& WriteMutex() {
    static std::mutex mutex;
    return mutex;
}

// A NUL byte counts as blank, so stray NULs around names and values are trimmed like spaces. '\n'
// needs no place here because lines are split on it first.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\0';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// One line of the file: its text without the line end, and where the next line starts.
struct Line {
    size_t begin;
    size_t end;
    size_t next;
};

// Splits on '\n' and drops a '\r' just before it, so CRLF and LF files parse alike. Empty text
// yields no lines, and a last line without a line end gets next == text.size(). For example,
// "a\r\nb" gives {0,1,3} and {3,4,4}.
std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t newline = text.find('\n', begin);
        const size_t next = newline == std::string::npos ? text.size() : newline + 1;
        size_t end = newline == std::string::npos ? text.size() : newline;
        if (end > begin && text[end - 1] == '\r') {
            --end;
        }
        lines.push_back({begin, end, next});
        begin = next;
    }
    return lines;
}

std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') {
        return std::nullopt;
    }
    line.remove_prefix(1);
    // Text after ']' is ignored, and a missing ']' takes the rest of the line, so "[ Main ] x" and
    // "[Main" both name Main.
    return Trim(line.substr(0, line.find(']')));
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyValue> ParseKeyValue(std::string_view line) {
    const std::string_view trimmed = Trim(line);
    const size_t equals = trimmed.find('=');
    // A line starting with ';' is a comment, and a line with no '=' is not a key. The key is cut
    // at the first '=', so a value may hold further '=' signs.
    if (trimmed.empty() || trimmed.front() == ';' || equals == std::string_view::npos) {
        return std::nullopt;
    }
    return KeyValue{Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1))};
}

// Where a key of a section is in the text of a profile file.
struct Location {
    std::vector<Line> lines;
    std::vector<size_t> keyLines;      // every line of the key within the section, in order
    std::optional<size_t> sectionEnd;  // line after the last non-blank line of the first section
};

// Keys are gathered from every section with a matching name, in any letter case. sectionEnd,
// however, follows only the first such section, because WriteString adds new keys there.
Location Find(const std::string& text, std::string_view section, std::string_view key) {
    Location where;
    where.lines = SplitLines(text);
    bool inSection = false;
    bool inFirstSection = false;
    for (size_t i = 0; i < where.lines.size(); ++i) {
        const Line& line = where.lines[i];
        const std::string_view content(text.data() + line.begin, line.end - line.begin);
        if (auto name = SectionName(content)) {
            inSection = EqualsIgnoringAsciiCase(*name, section);
            inFirstSection = inSection && !where.sectionEnd;
            if (inFirstSection) {
                where.sectionEnd = i + 1;
            }
            continue;
        }
        // Blank lines at the end of the section do not move sectionEnd. A new key therefore goes
        // right after the last key or comment, before the blank lines that come ahead of the next
        // section.
        if (inFirstSection && !Trim(content).empty()) {
            where.sectionEnd = i + 1;
        }
        if (auto entry = ParseKeyValue(content);
            inSection && entry && EqualsIgnoringAsciiCase(entry->key, key)) {
            where.keyLines.push_back(i);
        }
    }
    return where;
}

std::string_view LineEnd(const std::string& text) {
    const size_t newline = text.find('\n');
    // The file's first line end decides the line end for new lines, so a CRLF file stays CRLF.
    // Text with no line break gets "\n".
    return newline != std::string::npos && newline > 0 && text[newline - 1] == '\r' ? "\r\n" : "\n";
}

bool ValidName(std::string_view name, std::string_view forbidden) {
    return !name.empty() && name.find_first_of(forbidden) == std::string_view::npos;
}

// A line break in a value would start new lines, that is new keys or sections.
std::string_view FirstLine(std::string_view value) {
    return value.substr(0, value.find_first_of("\r\n"));
}

}  // namespace

ProfileFile::ProfileFile(std::string path) : path_(std::move(path)) {}

bool ProfileFile::Exists() const {
    struct stat info {};
    return stat(path_.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> ProfileFile::Find(std::string_view section, std::string_view key) const {
    // Names are trimmed the same way as the file's names, so " Main " finds [Main].
    section = Trim(section);
    key = Trim(key);
    std::string text;
    if (ReadFileBytes(path_, text) != ReadStatus::Ok) {
        return std::nullopt;
    }
    const Location where = ::Find(text, section, key);
    if (where.keyLines.empty()) {
        return std::nullopt;
    }
    // This line already matched through ParseKeyValue, so parsing it again cannot give nullopt.
    const Line& line = where.lines[where.keyLines.front()];
    return std::string(
        ParseKeyValue(std::string_view(text.data() + line.begin, line.end - line.begin))->value);
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view fallback, size_t maxChars) const {
    const std::optional<std::string> value = Find(section, key);
    // The fallback is cut as well. With maxChars 3, a value "abcdef" becomes "abc".
    std::string result = value ? *value : std::string(fallback);
    if (result.size() > maxChars) {
        result.resize(maxChars);
    }
    return result;
}

int ProfileFile::GetInt(std::string_view section, std::string_view key, int fallback) const {
    const std::optional<std::string> value = Find(section, key);
    return value ? LeadingInt(*value) : fallback;
}

bool ProfileFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    // Names that could not be read back are refused: ']' would end a section header early, '='
    // would split the key, and a key starting with '[' or ';' would read as a header or a comment.
    if (!ValidName(section, "]\r\n") || !ValidName(key, "=\r\n") || key.front() == '[' ||
        key.front() == ';') {
        return false;
    }
    std::lock_guard lock(WriteMutex());
    std::string text;
    // A missing file reads as empty text, so the last branch creates the file with the new
    // section.
    if (ReadFileBytes(path_, text) == ReadStatus::Failed) {
        return false;
    }
    const Location where = ::Find(text, section, key);
    const std::string_view eol = LineEnd(text);
    if (!where.keyLines.empty()) {
        const Line& line = where.lines[where.keyLines.front()];
        const std::string_view content(text.data() + line.begin, line.end - line.begin);
        // The key keeps the spelling and letter case it has in the file, while blanks around '='
        // are dropped.
        std::string replaced(ParseKeyValue(content)->key);
        replaced += '=';
        replaced += FirstLine(value);
        text.replace(line.begin, line.end - line.begin, replaced);
    } else if (where.sectionEnd) {
        const Line& last = where.lines[*where.sectionEnd - 1];
        std::string added;
        // The section's last line may be the file's last line and have no line end. One is added
        // first so the new key starts on a line of its own.
        if (text[last.next - 1] != '\n') {
            added += eol;
        }
        added += key;
        added += '=';
        added += FirstLine(value);
        added += eol;
        text.insert(last.next, added);
    } else {
        // The same applies when appending: unterminated last text gets a line end before the new
        // section header.
        if (!text.empty() && text.back() != '\n') {
            text += eol;
        }
        text += '[';
        text += section;
        text += ']';
        text += eol;
        text += key;
        text += '=';
        text += FirstLine(value);
        text += eol;
    }
    return WriteFileAtomic(path_, text);
}

bool ProfileFile::WriteInt(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool ProfileFile::DeleteKey(std::string_view section, std::string_view key) {
    section = Trim(section);
    key = Trim(key);
    std::lock_guard lock(WriteMutex());
    std::string text;
    const ReadStatus status = ReadFileBytes(path_, text);
    // A missing file has no key to remove, so it counts as success. Only a failed read returns
    // false.
    if (status != ReadStatus::Ok) {
        return status == ReadStatus::Missing;
    }
    const Location where = ::Find(text, section, key);
    if (where.keyLines.empty()) {
        return true;
    }
    // Removing lines from the last one backwards keeps the offsets of the earlier lines valid.
    for (auto i = where.keyLines.rbegin(); i != where.keyLines.rend(); ++i) {
        const Line& line = where.lines[*i];
        text.erase(line.begin, line.next - line.begin);
    }
    return WriteFileAtomic(path_, text);
}
