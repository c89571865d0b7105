/*
 * Reads and writes length-prefixed frames on raw file descriptors, retrying reads and writes that
 * a signal cut short. A read first takes the 4-byte header. It then takes either the whole body
 * or, when the length is over the limit, drains the body so that the next header lines up. A write
 * sends the header and the body as two full writes.
 */
#include "control/host/NativeMessaging.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {
// Bytes read before the stream ended; -1 on a read error.
ssize_t ReadFully(int fd, char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // At end of stream the short count is returned, so the caller can tell a clean end (0
        // bytes) from a cut one.
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool WriteFully(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write counts as failure so that the loop cannot spin forever.
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool Discard(int fd, size_t size) {
    char chunk[4096];
    while (size > 0) {
        const size_t part = size < sizeof chunk ? size : sizeof chunk;
        if (ReadFully(fd, chunk, part) != static_cast<ssize_t>(part))
            return false;
        size -= part;
    }
    return true;
}
}  // namespace

FrameStatus ReadFrame(int fd, std::string& message, size_t maxBytes) {
    unsigned char header[4];
    const ssize_t got = ReadFully(fd, reinterpret_cast<char*>(header), sizeof header);
    // Zero header bytes means the peer closed between messages; one to three means it closed
    // inside the header.
    if (got == 0)
        return FrameStatus::End;
    if (got != sizeof header)
        return FrameStatus::Broken;
    const uint32_t length =
        header[0] | header[1] << 8 | header[2] << 16 | static_cast<uint32_t>(header[3]) << 24;
    if (length > maxBytes) {
        return Discard(fd, length) ? FrameStatus::TooLarge : FrameStatus::Broken;
    }
    // A length of zero is a valid empty message: ReadFully returns 0, which matches.
    message.resize(length);
    if (ReadFully(fd, message.data(), length) != static_cast<ssize_t>(length)) {
        return FrameStatus::Broken;
    }
    return FrameStatus::Message;
}

bool WriteFrame(int fd, std::string_view message) {
    if (message.size() > UINT32_MAX)
        return false;
    const auto length = static_cast<uint32_t>(message.size());
    // E.g. a length of 300 goes out as 2C 01 00 00.
    const char header[4] = {static_cast<char>(length & 0xFF), static_cast<char>(length >> 8 & 0xFF),
                            static_cast<char>(length >> 16 & 0xFF),
                            static_cast<char>(length >> 24 & 0xFF)};
    return WriteFully(fd, header, sizeof header) && WriteFully(fd, message.data(), message.size());
}
