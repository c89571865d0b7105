#pragma once
// Helpers of the IM session's integration tests: a window that records what the session
// reports, an intake that records handed-over stanzas, and small loopback proxies (HTTP
// CONNECT and SOCKS5) that tunnel through the host map the way a real proxy resolves
// names.
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <netdb.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/TextConv.h"
#include "im/IMessageIntake.h"
#include "im/IUiWnd.h"
#include "platform/HostMap.h"
#include "web/http/tests/LoopbackServer.h"

// Sees whether anything opened a file since it was made: the kernel reports every open,
// so no timing is involved.
class FileOpenWatch {
public:
    explicit FileOpenWatch(const std::string& path)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          watching_(fd_ >= 0 && inotify_add_watch(fd_, path.c_str(), IN_OPEN) >= 0) {}
    ~FileOpenWatch() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    FileOpenWatch(const FileOpenWatch&) = delete;
    FileOpenWatch& operator=(const FileOpenWatch&) = delete;

    bool Watching() const { return watching_; }
    bool Opened() const {
        alignas(inotify_event) char events[4096];
        return read(fd_, events, sizeof events) > 0;
    }

private:
    int fd_;
    bool watching_;
};

// Blocks until a value arrives; for values produced on other threads.
template <typename T>
class Mailbox {
public:
    void Put(T value) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(value));
        changed_.notify_all();
    }
    std::optional<T> Next(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, timeout, [this] { return taken_ < items_.size(); })) {
            return std::nullopt;
        }
        return items_[taken_++];
    }
    std::vector<T> All() const {
        std::lock_guard lock(mutex_);
        return items_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<T> items_;
    size_t taken_ = 0;
};

class RecordingWindow : public IUiWnd {
public:
    void OnLoginResult(bool succeeded, int code) override { results.Put({succeeded, code}); }
    void ShowLoginStatus(const std::string& text) override { statuses.Put(AnsiToUtf8(text)); }
    void OnOwnProfile(const std::string& nickname) override { profiles.Put(AnsiToUtf8(nickname)); }

    Mailbox<std::pair<bool, int>> results;
    Mailbox<std::string> statuses;  // UTF-8
    Mailbox<std::string> profiles;  // UTF-8
};

struct HandedStanza {
    std::string text;  // 8-bit program text
    int type = 0;
    std::string sender;
};

class RecordingIntake : public IMessageIntake {
public:
    void OnSystemMessage(const std::string& text, int type, const std::string& sender) override {
        handed.Put({text, type, sender});
    }
    Mailbox<HandedStanza> handed;
};

// A proxy on loopback: HTTP CONNECT or SOCKS5 (no authentication chosen). It records the
// targets asked for, connects to them through the host map and relays bytes both ways.
// With refuse set, an HTTP proxy answers 403 and a SOCKS5 proxy accepts no method.
// A connection to where the host map sends host:port; -1 on failure.
inline int ConnectThroughMap(const std::string& host, int port) {
    const Endpoint at = HostMap::Instance().Resolve(host, port);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(at.host.c_str(), std::to_string(at.port).c_str(), &hints, &found) != 0) {
        return -1;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok = connect(fd, found->ai_addr, found->ai_addrlen) == 0;
    freeaddrinfo(found);
    if (!ok) {
        close(fd);
        return -1;
    }
    return fd;
}

// Copies both ways until either side ends; while frozen is set what arrives is dropped,
// as on a path that silently loses every packet.
inline void Relay(int a, int b, const std::atomic<bool>* frozen = nullptr) {
    char buffer[16384];
    pollfd both[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    for (;;) {
        if (poll(both, 2, 15000) <= 0) {
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (both[i].revents == 0) {
                continue;
            }
            const ssize_t n = recv(both[i].fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return;
            }
            if (frozen != nullptr && frozen->load()) {
                continue;
            }
            if (!LoopbackServer::WriteAll(both[1 - i].fd,
                                          std::string_view(buffer, static_cast<size_t>(n)))) {
                return;
            }
        }
    }
}

class TunnelProxy {
public:
    enum class Kind { Http, Socks5 };

    TunnelProxy(Kind kind, bool refuse)
        : kind_(kind), refuse_(refuse), server_([this](int fd) { Serve(fd); }) {}

    int Port() const { return server_.Port(); }
    int Connections() const { return server_.Accepted(); }
    // Waits for the sessions to end (the client must have hung up).
    std::vector<std::string> Targets() {
        server_.Stop();
        std::lock_guard lock(mutex_);
        return targets_;
    }

private:
    void Serve(int fd) {
        const std::optional<std::pair<std::string, int>> target =
            kind_ == Kind::Http ? HttpHandshake(fd) : Socks5Handshake(fd);
        if (!target) {
            return;
        }
        {
            std::lock_guard lock(mutex_);
            targets_.push_back(target->first + ":" + std::to_string(target->second));
        }
        const int upstream = ConnectThroughMap(target->first, target->second);
        const bool up = upstream >= 0;
        if (kind_ == Kind::Http) {
            LoopbackServer::WriteAll(fd, up ? "HTTP/1.0 200 Connection established\r\n\r\n"
                                            : "HTTP/1.0 502 Bad Gateway\r\n\r\n");
        } else {
            LoopbackServer::WriteAll(fd, std::string(up ? "\x05\x00" : "\x05\x05", 2) +
                                             std::string("\x00\x01\x00\x00\x00\x00\x00\x00", 8));
        }
        if (up) {
            Relay(fd, upstream);
            close(upstream);
        }
    }

    std::optional<std::pair<std::string, int>> HttpHandshake(int fd) {
        const std::string request = LoopbackServer::ReadUntil(fd, "\r\n\r\n");
        if (refuse_) {
            {
                std::lock_guard lock(mutex_);
                targets_.push_back("refused " + request.substr(0, request.find("\r\n")));
            }
            LoopbackServer::WriteAll(fd, "HTTP/1.1 403 Forbidden\r\n\r\n");
            return std::nullopt;
        }
        // "CONNECT host:port HTTP/1.x"
        const size_t start = request.find(' ');
        const size_t end = request.find(' ', start + 1);
        const std::string hostPort = request.substr(start + 1, end - start - 1);
        const size_t colon = hostPort.rfind(':');
        if (request.rfind("CONNECT ", 0) != 0 || colon == std::string::npos) {
            return std::nullopt;
        }
        return std::make_pair(hostPort.substr(0, colon), std::stoi(hostPort.substr(colon + 1)));
    }

    std::optional<std::pair<std::string, int>> Socks5Handshake(int fd) {
        const std::string greeting = LoopbackServer::ReadExactly(fd, 2);
        if (greeting.size() != 2 || greeting[0] != 5) {
            return std::nullopt;
        }
        LoopbackServer::ReadExactly(fd, static_cast<unsigned char>(greeting[1]));
        LoopbackServer::WriteAll(fd, std::string(refuse_ ? "\x05\xff" : "\x05\x00", 2));
        const std::string head = LoopbackServer::ReadExactly(fd, 4);
        if (refuse_ || head.size() != 4 || head[1] != 1) {
            return std::nullopt;
        }
        std::string host;
        if (head[3] == 3) {
            const std::string length = LoopbackServer::ReadExactly(fd, 1);
            host = LoopbackServer::ReadExactly(
                fd, length.empty() ? 0 : static_cast<unsigned char>(length[0]));
        } else if (head[3] == 1) {
            const std::string ip = LoopbackServer::ReadExactly(fd, 4);
            host = std::to_string(static_cast<unsigned char>(ip[0])) + "." +
                   std::to_string(static_cast<unsigned char>(ip[1])) + "." +
                   std::to_string(static_cast<unsigned char>(ip[2])) + "." +
                   std::to_string(static_cast<unsigned char>(ip[3]));
        } else {
            return std::nullopt;
        }
        const std::string port = LoopbackServer::ReadExactly(fd, 2);
        if (port.size() != 2) {
            return std::nullopt;
        }
        return std::make_pair(
            host, static_cast<unsigned char>(port[0]) * 256 + static_cast<unsigned char>(port[1]));
    }

    Kind kind_;
    bool refuse_;
    std::mutex mutex_;
    std::vector<std::string> targets_;
    LoopbackServer server_;
};

// A relay in front of the XMPP server that can fall silent: once frozen, nothing that
// either side sends reaches the other, and no connection is closed.
class FreezingRelay {
public:
    FreezingRelay(std::string host, int port)
        : host_(std::move(host)), port_(port), server_([this](int fd) { Serve(fd); }) {}

    int Port() const { return server_.Port(); }
    void Freeze() { frozen_ = true; }

private:
    void Serve(int fd) {
        const int upstream = ConnectThroughMap(host_, port_);
        if (upstream >= 0) {
            Relay(fd, upstream, &frozen_);
            close(upstream);
        }
    }

    const std::string host_;
    const int port_;
    std::atomic<bool> frozen_{false};
    LoopbackServer server_;
};
