#pragma once
// A file of the member's beside the store ("pending-notes.txt", "pending-sent.txt") that
// the program writes as a whole and reads back at the next start. Anyone who can reach the
// member's folder can put something else there, so a read takes only what the program
// could have written: a regular file (not a link, folder, FIFO or device), the member's
// own, writable by nobody else, at most kMaxBytes, opened without following links and
// without waiting for a writer. Whatever else lies there, and a file with a line that does
// not read as the program's, is moved aside whole for the member to look at (the name
// followed by ".rejected-<UTC time>"); the lines that did read are still taken.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class SideFile {
public:
    // Far above what a day of mail kept on a full disk comes to, far below what would
    // hold up a start.
    static constexpr std::uintmax_t kMaxBytes = std::uintmax_t{64} << 20;

    explicit SideFile(std::filesystem::path file) : m_file(std::move(file)) {}

    // Hands each line after `header` to `take`, which says whether it read as a record.
    // True when the file is missing or was taken whole; false when it was set aside.
    bool Load(std::string_view header, const std::function<bool(std::string_view)>& take) const;
    // Replaces the file by one holding `text` (mode 0600, written beside it, synced and
    // renamed over it, so a reader sees the old or the new file whole); an empty text
    // removes it. False when the file could not be written or removed.
    bool Replace(std::string_view text) const;

    const std::filesystem::path& Path() const { return m_file; }

private:
    // The file's text; null when it is missing, cannot be read now, or was set aside
    // (`setAside`).
    std::optional<std::string> ReadTrusted(bool& setAside) const;
    void SetAside(const std::string& why) const;

    std::filesystem::path m_file;
};
