#pragma once
// The emoticon list of "emoticon.ini": one "code|picture file" per line, in file order.
// Filled once at start-up and only read afterwards.
// The pictures themselves belong to the windows; here a picture counts when the file
// can be read, and the windows may pass a stricter check (a real decode).
#include <functional>
#include <string>
#include <vector>

struct EmoticonEntry {
    std::string code;  // 8-bit text of the program's code page
    std::string path;  // emoticon folder + file name
};

class EmoticonList {
public:
    using PictureCheck = std::function<bool(const std::string& path)>;

    // The process-wide list: one per process because the text rules read it on whatever
    // thread converts a message; it is filled once at start-up.
    static EmoticonList& Instance();

    // Replaces the list with the usable lines of the file; a missing file leaves it empty.
    void Load(const std::string& listFile, const std::string& folder,
              const PictureCheck& check = {});
    const std::vector<EmoticonEntry>& Entries() const { return entries_; }

private:
    std::vector<EmoticonEntry> entries_;
};
