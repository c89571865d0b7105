#pragma once
// A raw TCP server on 127.0.0.1 for tests: each accepted connection runs the scripted
// session on a thread of its own, so a test can play any peer, well-behaved or not.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class LoopbackServer {
public:
    using Session = std::function<void(int fd)>;

    explicit LoopbackServer(Session session) : session_(std::move(session)) {
        listener_ = Listen(16, port_);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }

    ~LoopbackServer() { Stop(); }

    // Stops accepting and waits until every session has ended; what sessions recorded may
    // be read safely afterwards.
    void Stop() {
        if (listener_ < 0) {
            return;
        }
        stopping_ = true;
        acceptor_.join();
        for (std::thread& t : sessions_) {
            t.join();
        }
        close(listener_);
        listener_ = -1;
    }

    int Port() const { return port_; }
    int Accepted() const { return accepted_; }

    // A port on which nothing listens (bound once, then released).
    static int ClosedPort() {
        int port = 0;
        {
            LoopbackServer probe([](int) {});
            port = probe.Port();
        }
        return port;
    }

    static bool WriteAll(int fd, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

    // Reads until `end` was seen, the peer closed, or nothing came for a while.
    static std::string ReadUntil(int fd, std::string_view end) {
        std::string got;
        char c = 0;
        while (got.find(end) == std::string::npos && recv(fd, &c, 1, 0) == 1) {
            got += c;
        }
        return got;
    }

    static std::string ReadExactly(int fd, size_t count) {
        std::string got(count, '\0');
        size_t have = 0;
        while (have < count) {
            const ssize_t n = recv(fd, got.data() + have, count - have, 0);
            if (n <= 0) {
                break;
            }
            have += static_cast<size_t>(n);
        }
        got.resize(have);
        return got;
    }

    // Everything the peer still sends until it closes the connection.
    static std::string ReadToClose(int fd) {
        std::string got;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

    // A listener that never accepts, with its accept queue filled: connecting to it neither
    // succeeds nor is refused, it just waits.
    class Stuck {
    public:
        Stuck() {
            listener_ = Listen(0, port_);
            for (int& fd : fillers_) {
                fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                sockaddr_in address = Loopback(port_);
                connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            }
        }
        ~Stuck() {
            for (int fd : fillers_) {
                close(fd);
            }
            close(listener_);
        }
        int Port() const { return port_; }

    private:
        int listener_ = -1;
        int port_ = 0;
        int fillers_[3] = {-1, -1, -1};
    };

private:
    static sockaddr_in Loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        return address;
    }

    // A listening socket on a free loopback port.
    static int Listen(int backlog, int& port) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        socklen_t size = sizeof address;
        bind(fd, reinterpret_cast<sockaddr*>(&address), size);
        listen(fd, backlog);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        return fd;
    }

    // Sessions give up on a silent peer after this long, so a broken test cannot hang.
    static constexpr int kSessionReceiveLimitSeconds = 10;

    void AcceptLoop() {
        while (!stopping_) {
            pollfd wait{.fd = listener_, .events = POLLIN, .revents = 0};
            if (poll(&wait, 1, 20) != 1) {
                continue;
            }
            const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            const timeval limit{.tv_sec = kSessionReceiveLimitSeconds, .tv_usec = 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            ++accepted_;
            sessions_.emplace_back([this, fd] {
                session_(fd);
                close(fd);
            });
        }
    }

    Session session_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::thread acceptor_;
    std::vector<std::thread> sessions_;
};
