#pragma once
// INI files with the rules of the Windows profile functions that callers rely on:
// section and key names compare without regard to letter case; blanks around "=" and
// around values are trimmed; the first of two equal keys wins; a missing file or key
// reads the caller's default; writing creates the file and the section and keeps every
// other line, comment and key. Values are 8-bit text, taken as they stand.
#include <optional>
#include <string>
#include <string_view>

class ProfileFile {
public:
    explicit ProfileFile(std::string path);

    const std::string& Path() const { return path_; }
    bool Exists() const;

    // The value, cut to maxChars bytes (the caller's buffer size less one), or fallback.
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view fallback = "", size_t maxChars = 259) const;
    // The leading decimal number of the value (atoi rules: optional sign, digits; no
    // digits → 0), or fallback when the key is missing.
    int GetInt(std::string_view section, std::string_view key, int fallback) const;
    // false when the file cannot be written.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInt(std::string_view section, std::string_view key, int value);
    // Removes the key; true when the file was written (also when the key was not there).
    bool DeleteKey(std::string_view section, std::string_view key);

private:
    // The value of the first matching key, nullopt when the file or key is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;

    std::string path_;
};
