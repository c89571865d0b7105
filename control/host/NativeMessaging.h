#pragma once
// The browsers' native-messaging frames: a 32-bit length in little-endian byte order, then
// that many bytes of UTF-8 JSON.
#include <cstddef>
#include <string>
#include <string_view>

enum class FrameStatus {
    Message,   // one whole message read
    End,       // the stream ended between messages
    TooLarge,  // a message above the limit was read and dropped
    Broken,    // the stream ended or failed inside a message
};

// Largest message the host takes (requests are a few hundred bytes).
inline constexpr size_t kMaxMessageBytes = 1 << 20;

FrameStatus ReadFrame(int fd, std::string& message, size_t maxBytes = kMaxMessageBytes);
bool WriteFrame(int fd, std::string_view message);
