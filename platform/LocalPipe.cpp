/*
 * Implements the same-user request/reply socket. Create binds a SOCK_SEQPACKET listener in the
 * runtime folder; Serve then polls that listener and every accepted client on one thread;
 * CallLocalPipe is the client side of a single transaction. Serve reads listenFd_ once under
 * mutex_ and afterwards watches only the atomic stopping_ flag, which Close sets from any thread,
 * so Serve ends within one kWakeMs poll. Both ends check the peer's uid through SO_PEERCRED.
 */
#include "platform/LocalPipe.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/RuntimeDir.h"

namespace {

// A path that leaves no room for the terminating zero in sun_path is refused rather than cut
// short.
bool MakeAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// A failed getsockopt counts as another user, the same as a uid that differs from this process's
// effective uid.
bool SameUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

// Waits for the descriptor to become ready; false on time-out or error.
bool WaitReady(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    // The time left is recomputed on each pass, so an interrupted poll resumes with only the
    // remainder: with 300 ms left and a signal after 120 ms, the next poll waits about 180 ms.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Truncation to milliseconds turns a remaining 0.9 ms into 0, which counts as a time-out.
        if (left.count() <= 0) {
            return false;
        }
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0) {
            return true;
        }
        // Zero means poll timed out. Only EINTR is retried; any other event, hang-up or error
        // included, counts as ready.
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

// A nonblocking connect that reports EAGAIN or EINPROGRESS is waited on for writability and then
// retried until it succeeds, reports EISCONN, or the deadline passes.
bool ConnectBefore(int fd, const sockaddr_un& address,
                   std::chrono::steady_clock::time_point deadline) {
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
        return true;
    }
    if (errno != EINPROGRESS && errno != EAGAIN) {
        return false;
    }
    // A full backlog: the server is busy with another client.
    while (WaitReady(fd, POLLOUT, deadline)) {
        int error = 0;
        socklen_t size = sizeof(error);
        // SO_ERROR is read first so that a pending failure is seen before connect is tried again.
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 &&
            connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            return true;
        }
        if (errno == EISCONN) {
            return true;
        }
        if (errno != EAGAIN && errno != EINPROGRESS && errno != EALREADY) {
            return false;
        }
    }
    return false;
}

}  // namespace

// Close stops Serve and removes the path; the listening descriptor is released last, under mutex_.
LocalPipeServer::~LocalPipeServer() {
    Close();
    std::lock_guard lock(mutex_);
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
    }
}

std::string LocalPipeServer::PathFor(std::string_view name) {
    return RuntimeDir() + std::string(name);
}

bool LocalPipeServer::Create(std::string_view name) {
    std::lock_guard lock(mutex_);
    // A second Create while a listener is open is refused.
    if (listenFd_ >= 0) {
        return false;
    }
    const std::string path = PathFor(name);
    sockaddr_un address{};
    if (!MakeAddress(path, address)) {
        return false;
    }
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // Removes a socket file left by an earlier process, since bind fails on a path that exists.
    unlink(path.c_str());
    // The runtime folder is private (0700), so nobody else reaches the socket before it
    // is made 0600 and listens.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        chmod(path.c_str(), 0600) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return false;
    }
    listenFd_ = fd;
    path_ = path;
    stopping_ = false;
    return true;
}

// listenFd_ is copied once. On each pass the listener sits at ready[0] and client i at ready[i +
// 1], and each poll lasts at most kWakeMs.
void LocalPipeServer::Serve(size_t maxRequest, const Handler& handler, int idleMs) {
    int listenFd;
    {
        std::lock_guard lock(mutex_);
        listenFd = listenFd_;
    }
    std::vector<char> buffer(maxRequest);
    std::vector<Client> clients;
    while (listenFd >= 0 && !Stopping()) {
        std::vector<pollfd> ready{{listenFd, POLLIN, 0}};
        for (const Client& client : clients) {
            ready.push_back({client.fd, POLLIN, 0});
        }
        // A lasting poll error sleeps one wake period instead of spinning.
        if (poll(ready.data(), ready.size(), kWakeMs) < 0 && errno != EINTR) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kWakeMs));
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        // Walking backwards lets erasing index i keep the lower clients matched to their ready
        // entries.
        for (size_t i = clients.size(); i-- > 0;) {
            Client& client = clients[i];
            // A client with any event gets one recv; a quiet client stays until its deadline. With
            // idleMs 1000 and a request at time t, it stays until t + 1000 ms.
            const bool keep = ready[i + 1].revents != 0 ? ServeRequest(client.fd, buffer, handler)
                                                        : now < client.deadline;
            if (keep) {
                client.deadline = ready[i + 1].revents != 0
                                      ? now + std::chrono::milliseconds(idleMs)
                                      : client.deadline;
            } else {
                close(client.fd);
                clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        // Accepting after the client loop keeps ready matched to clients; a new client is first
        // polled on the next pass.
        if ((ready[0].revents & POLLIN) != 0) {
            Accept(listenFd, clients, idleMs);
        }
    }
    for (const Client& client : clients) {
        close(client.fd);
    }
}

void LocalPipeServer::Accept(int listenFd, std::vector<Client>& clients, int idleMs) {
    // Nonblocking, so a readiness with no data makes recv return EAGAIN rather than stall every
    // client.
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        // Out of descriptors and the like: the next pass tries again, after a pause so a
        // lasting error does not spin.
        if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kWakeMs));
        }
        return;
    }
    // A peer of another user is closed before it reaches the handler.
    if (!SameUser(fd)) {
        close(fd);
        return;
    }
    clients.push_back({fd, std::chrono::steady_clock::now() + std::chrono::milliseconds(idleMs)});
}

bool LocalPipeServer::ServeRequest(int fd, std::vector<char>& buffer, const Handler& handler) {
    // A message longer than the buffer is cut to maxRequest bytes, and the socket discards the
    // rest.
    const ssize_t got = recv(fd, buffer.data(), buffer.size(), 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        return true;
    }
    // Zero bytes means the peer hung up. Once stopping, no further request reaches the handler.
    if (got <= 0 || Stopping()) {
        return false;
    }
    const std::string reply = handler(std::string_view(buffer.data(), static_cast<size_t>(got)));
    // MSG_NOSIGNAL turns a closed peer into a failed send instead of SIGPIPE. The reply must go
    // out whole.
    return send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(reply.size());
}

// listenFd_ is shut down here but not closed; the destructor closes it.
void LocalPipeServer::Close() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (listenFd_ >= 0) {
        // Serve notices within one wake-up period and ends.
        shutdown(listenFd_, SHUT_RDWR);
    }
    // Clearing path_ keeps a second Close from unlinking a socket another process may have made
    // since.
    if (!path_.empty()) {
        unlink(path_.c_str());
        path_.clear();
    }
}

bool CallLocalPipe(std::string_view name, std::string_view request, std::string& reply,
                   size_t maxReply, int timeoutMs) {
    // Cleared first, so reply is empty on every failure.
    reply.clear();
    // One deadline covers connect, send and the reply: with timeoutMs 500 and a 200 ms connect,
    // 300 ms remain.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    sockaddr_un address{};
    if (!MakeAddress(LocalPipeServer::PathFor(name), address)) {
        return false;
    }
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    // Each step runs only if the last succeeded; the user check comes before the request is sent.
    bool ok = ConnectBefore(fd, address, deadline) && SameUser(fd) &&
              WaitReady(fd, POLLOUT, deadline) &&
              send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                  static_cast<ssize_t>(request.size()) &&
              WaitReady(fd, POLLIN, deadline);
    if (ok) {
        std::vector<char> buffer(maxReply);
        // One recv takes the whole reply message; a longer one is cut to maxReply, and an empty
        // read counts as failure.
        const ssize_t got = recv(fd, buffer.data(), buffer.size(), 0);
        ok = got > 0;
        if (ok) {
            reply.assign(buffer.data(), static_cast<size_t>(got));
        }
    }
    close(fd);
    return ok;
}
