/*
 * Connects to a host name within one deadline. It tries each address that getaddrinfo returns, in
 * turn, with a non-blocking connect polled in short slices, so a stop flag is noticed between
 * them. On success the socket is made blocking again and kept by the probe until Release hands it
 * over. A later Connect or the destructor closes it.
 */
#include "im/TcpConnectProbe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <utility>

#include "platform/Clock.h"

namespace {

using Outcome = TcpConnectProbe::Outcome;

// Waits for one non-blocking connect to end; fd is closed unless it connected.
Outcome AwaitConnect(int fd, uint64_t deadline, int sliceUs, const std::atomic<bool>& stop) {
    const long sliceNs = static_cast<long>(std::max(sliceUs, 1)) * 1000;
    for (;;) {
        if (stop) {
            return Outcome::Stopped;
        }
        const uint64_t now = TickCount();
        if (now >= deadline) {
            return Outcome::TimedOut;
        }
        const long leftNs = static_cast<long>(std::min<uint64_t>(deadline - now, 1000)) * 1000000;
        // Each wait is the smaller of the slice and the time left, the latter capped at 1000 ms:
        // with a 100 ms slice and 30 ms left, it waits 30 ms.
        const timespec wait{0, std::min(sliceNs, leftNs)};
        pollfd waiter{fd, POLLOUT, 0};
        const int ready = ppoll(&waiter, 1, &wait, nullptr);
        // A signal only repeats the loop; the stop flag and the deadline are checked again first.
        if (ready < 0 && errno != EINTR) {
            return Outcome::Failed;
        }
        if (ready > 0) {
            int error = 0;
            socklen_t length = sizeof error;
            // A refused connect also makes the socket writable; SO_ERROR tells the two apart.
            const bool ok =
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            return ok ? Outcome::Connected : Outcome::Failed;
        }
    }
}

// One address: Connected leaves the socket in fd.
Outcome ConnectTo(const addrinfo& address, uint64_t deadline, int sliceUs,
                  const std::atomic<bool>& stop, int& fd) {
    fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                address.ai_protocol);
    if (fd < 0) {
        return Outcome::Failed;
    }
    Outcome outcome = Outcome::Connected;
    if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        outcome =
            errno == EINPROGRESS ? AwaitConnect(fd, deadline, sliceUs, stop) : Outcome::Failed;
    }
    // The library reads and writes it as a blocking socket.
    const int flags = fcntl(fd, F_GETFL);
    if (outcome == Outcome::Connected &&
        (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) {
        outcome = Outcome::Failed;
    }
    if (outcome != Outcome::Connected) {
        close(fd);
        fd = -1;
    }
    return outcome;
}

}  // namespace

TcpConnectProbe::~TcpConnectProbe() {
    if (socket_ >= 0) {
        close(socket_);
    }
}

TcpConnectProbe::Outcome TcpConnectProbe::Connect(const std::string& host, int port, int timeoutMs,
                                                  int sliceUs, const std::atomic<bool>& stop) {
    // The deadline is taken before name resolution, so the time getaddrinfo takes counts against
    // timeoutMs; a negative timeout counts as 0.
    const uint64_t deadline = TickCount() + static_cast<uint64_t>(std::max(timeoutMs, 0));
    if (socket_ >= 0) {
        close(std::exchange(socket_, -1));
    }
    if (host.empty() || port <= 0 || port > 65535) {
        return Outcome::Failed;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses) != 0) {
        return Outcome::Failed;
    }
    Outcome outcome = Outcome::Failed;
    // Only Failed moves on to the next address; Stopped and TimedOut end the attempt, and all
    // addresses share the one deadline.
    for (const addrinfo* address = addresses; address != nullptr && outcome == Outcome::Failed;
         address = address->ai_next) {
        outcome = ConnectTo(*address, deadline, sliceUs, stop, socket_);
    }
    freeaddrinfo(addresses);
    return outcome;
}

int TcpConnectProbe::Release() {
    // The caller owns the returned descriptor (-1 when none is held), and the destructor no longer
    // closes it.
    return std::exchange(socket_, -1);
}
