/*
 * Opens one IPv4 TCP connection for a proxy test. The address comes from the host map and must be
 * a dotted IPv4 address. The connect runs non-blocking with a poll bounded by connectWaitMs. The
 * socket then goes back to blocking, with send and receive time-outs of ioTimeoutMs. The
 * descriptor belongs to the object and is closed with it.
 */
#include "im/ProxySocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <cerrno>

#include "platform/HostMap.h"

namespace {
timeval ToTimeval(int ms) {
    // Example: 5000 ms gives 5 s and 0 µs; 1500 ms gives 1 s and 500000 µs.
    return timeval{.tv_sec = ms / 1000, .tv_usec = (ms % 1000) * 1000};
}

bool SetBlocking(int fd, bool blocking) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) {
        return false;
    }
    return fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}
}  // namespace

ProxySocket::~ProxySocket() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool ProxySocket::Open(std::string_view server, int port) {
    const Endpoint target = HostMap::Instance().Resolve(server, port);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (target.port <= 0 || target.port > 65535 ||
        inet_pton(AF_INET, target.host.c_str(), &address.sin_addr) != 1) {
        return false;
    }
    address.sin_port = htons(static_cast<uint16_t>(target.port));

    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        return false;
    }
    // These time-outs bind only the blocking sends and receives after the connect, because the
    // socket is switched back to blocking at the end.
    const timeval io = ToTimeval(options_.ioTimeoutMs);
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &io, sizeof io);
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &io, sizeof io);
    return SetBlocking(fd_, false) && ConnectWithin(&address, sizeof address) &&
           SetBlocking(fd_, true);
}

bool ProxySocket::ConnectWithin(const void* address, unsigned length) {
    if (connect(fd_, static_cast<const sockaddr*>(address), length) == 0) {
        return true;
    }
    if (errno != EINPROGRESS) {
        return false;
    }
    pollfd wait{.fd = fd_, .events = POLLOUT, .revents = 0};
    // Neither a time-out (0) nor a poll error (-1) counts as connected.
    if (poll(&wait, 1, options_.connectWaitMs) != 1) {
        return false;
    }
    // A refused connection also wakes the wait; only a clean one counts as writable.
    int error = 0;
    socklen_t size = sizeof error;
    return getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

bool ProxySocket::SendAll(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a peer that closed into an error instead of a SIGPIPE; a send
        // time-out also returns -1 and ends the loop.
        const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

std::string ProxySocket::ReceiveOnce(size_t max) {
    std::string reply(max, '\0');
    const ssize_t got = recv(fd_, reply.data(), max, 0);
    reply.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return reply;
}
