#pragma once
// Whole-file reads and replacing writes for the small files of the platform layer. A
// write goes to a temporary file in the same folder that is then renamed over the old
// one, so a reader sees the old or the new content, never half of it.
#include <string>
#include <string_view>

enum class ReadStatus { Ok, Missing, Failed };

ReadStatus ReadFileBytes(const std::string& path, std::string& content);
// Keeps the mode of an existing file; a new file gets newMode. Follows a symbolic link
// to the file it names. false when the folder or file cannot be written.
bool WriteFileAtomic(const std::string& path, std::string_view content, unsigned newMode = 0600);
