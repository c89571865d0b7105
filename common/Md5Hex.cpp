#include "common/Md5Hex.h"

#include <gloox/md5.h>

#include <algorithm>

std::string Md5Hex(std::string_view bytes) {
    // The digest class takes int lengths, so very long inputs go in slices.
    constexpr size_t kSlice = 1 << 20;
    gloox::MD5 md5;
    for (size_t at = 0; at < bytes.size(); at += kSlice) {
        const size_t n = std::min(kSlice, bytes.size() - at);
        md5.feed(reinterpret_cast<const unsigned char*>(bytes.data() + at), static_cast<int>(n));
    }
    md5.finalize();
    return md5.hex();
}
