/*
 * Reads and writes whole files in binary mode, so bytes pass through unchanged, and neither
 * function reports a failure to its caller.
 */
#include "tests/support/TextFile.h"

#include <fstream>
#include <sstream>

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    if (path.has_parent_path()) {
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
