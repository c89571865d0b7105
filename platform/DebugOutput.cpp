#include "platform/DebugOutput.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

void DebugOutput(std::string_view line) {
    if (std::getenv("LUMORA_DEBUG") == nullptr) {
        return;
    }
    // One call is one line: embedded line breaks would let a text forge further lines.
    std::string text(line);
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    text += '\n';
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(STDERR_FILENO, p, left);
        if (n <= 0) {
            return;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}
