/*
 * Checks whether a TCP connection to a host and port can be opened within a time limit, after the
 * host map has turned the name into an endpoint. CanReach resolves every address of the target
 * with getaddrinfo and tries them in order with ConnectWithin, one non-blocking connect each. All
 * attempts share one deadline, so together they stay within timeoutMs. No socket is kept open:
 * each one is closed right after its test.
 */
#include "platform/Network.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/Clock.h"
#include "platform/HostMap.h"

namespace {

// One non-blocking connect, waiting at most timeoutMs.
bool ConnectWithin(const addrinfo& address, int timeoutMs) {
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          address.ai_protocol);
    if (fd < 0) {
        return false;
    }
    // A connect that completes at once returns 0. EINPROGRESS means the handshake is still under
    // way, and any other error means failure.
    bool connected = connect(fd, address.ai_addr, address.ai_addrlen) == 0;
    if (!connected && errno == EINPROGRESS) {
        pollfd waiter{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        // POLLOUT fires when the handshake ends either way, so SO_ERROR must be read to tell
        // success from refusal. A poll timeout returns 0 and counts as unreachable.
        connected = poll(&waiter, 1, timeoutMs) == 1 &&
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    close(fd);
    return connected;
}

}  // namespace

bool CanReach(std::string_view host, int port, int timeoutMs) {
    const Endpoint target = HostMap::Instance().Resolve(host, port);
    if (target.host.empty() || target.port <= 0 || target.port > 65535) {
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    if (getaddrinfo(target.host.c_str(), std::to_string(target.port).c_str(), &hints, &addresses) !=
        0) {
        return false;
    }
    // A negative timeout is clamped to 0.
    const uint64_t deadline = TickCount() + static_cast<uint64_t>(std::max(timeoutMs, 0));
    bool reached = false;
    for (const addrinfo* address = addresses; address != nullptr && !reached;
         address = address->ai_next) {
        const uint64_t now = TickCount();
        // The first address is always tried, even with no time left, so a zero timeout still gets
        // one attempt whose poll returns at once. Later addresses stop at the deadline: with
        // timeoutMs 500 and a first try that times out, the loop ends before the second address.
        if (now >= deadline && address != addresses) {
            break;
        }
        reached = ConnectWithin(*address, static_cast<int>(deadline > now ? deadline - now : 0));
    }
    freeaddrinfo(addresses);
    return reached;
}
