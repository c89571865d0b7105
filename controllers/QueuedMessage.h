#pragma once
// One message waiting to be shown: an entry of the unread queue and the record that the
// message box hands back with UM_SHOW_MESSAGE.
#include <cstdint>
#include <string>

struct QueuedMessage {
    std::int64_t time = 0;  // seconds since 1970-01-01 UTC
    int type = 0;           // message sub-type (4096 chat … 65536 normal)
    std::string from;       // the sender's bare address
    std::string body;       // 8-bit text of the program's code page

    bool operator==(const QueuedMessage&) const = default;
};
