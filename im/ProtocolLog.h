#pragma once
// The protocol log "log.txt": one block per line of the XMPP library, written only when
// the client was started with "/log". The file is emptied when opened and readable by
// its user only; lines may come from more than one login thread.
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

class ProtocolLog {
public:
    ProtocolLog() = default;
    ~ProtocolLog();
    ProtocolLog(const ProtocolLog&) = delete;
    ProtocolLog& operator=(const ProtocolLog&) = delete;

    // Creates or empties the file with mode 0600; false (logging stays off) on failure.
    bool Open(const std::string& path);
    bool IsOpen() const;
    // "level: L, area: A, " + line, a line end, 62 "-" and a line end; flushed.
    void Write(int level, int area, std::string_view line);

private:
    mutable std::mutex mutex_;
    std::FILE* file_ = nullptr;
};
