// A bare library client as a process of its own, the floor of bench/client_bench.py: logs
// in as a member and stays connected, handling what arrives, until SIGTERM or SIGINT.
//
//   bare_xmpp_client HOST PORT MEMBER PASSWORD
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "bench/BareXmppClient.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s HOST PORT MEMBER PASSWORD\n", argv[0]);
        return 2;
    }
    std::signal(SIGTERM, RequestStop);
    std::signal(SIGINT, RequestStop);
    BareXmppClient client(argv[3], argv[4], "bare");
    if (!client.Connect(argv[1], std::atoi(argv[2]))) {
        std::fprintf(stderr, "bare_xmpp_client: login failed\n");
        return 1;
    }
    while (!stopRequested && client.Receive(200)) {
    }
    client.Disconnect();
    return 0;
}
