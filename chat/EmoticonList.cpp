/*
 * Reads "code|file" lines into the list in file order, keeping a line only when its picture passes
 * the given check or, with no check, opens and is not empty.
 */
#include "chat/EmoticonList.h"

#include <fstream>

namespace {

bool ReadableFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return file.good() && file.peek() != std::ifstream::traits_type::eof();
}

}  // namespace

EmoticonList& EmoticonList::Instance() {
    static EmoticonList list;
    return list;
}

void EmoticonList::Load(const std::string& listFile, const std::string& folder,
                        const PictureCheck& check) {
    entries_.clear();
    std::ifstream file(listFile, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const size_t bar = line.find('|');
        // A line with no "|" or an empty code is skipped; the file name is appended to folder as
        // it is, so folder needs its own trailing separator.
        if (bar == std::string::npos || bar == 0) {
            continue;
        }
        EmoticonEntry entry{line.substr(0, bar), folder + line.substr(bar + 1)};
        if (check ? check(entry.path) : ReadableFile(entry.path)) {
            entries_.push_back(std::move(entry));
        }
    }
}
