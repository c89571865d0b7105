#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "im/TcpConnectProbe.h"
#include "web/http/tests/LoopbackServer.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;
using Outcome = TcpConnectProbe::Outcome;

constexpr int kSliceUs = 5000;
// Far below the two minutes a blocking connect waits for a host that drops the handshake.
constexpr auto kBound = 3s;

}  // namespace

// The connected socket is handed over blocking and carries bytes to the server.
TEST(TcpConnectProbe, ConnectsAndHandsOverABlockingSocket) {
    std::atomic<bool> stop{false};
    std::string received;
    {
        LoopbackServer server([&received](int fd) { received = LoopbackServer::ReadToClose(fd); });
        TcpConnectProbe probe;
        ASSERT_EQ(probe.Connect("127.0.0.1", server.Port(), 2000, kSliceUs, stop),
                  Outcome::Connected);
        const int fd = probe.Release();
        ASSERT_GE(fd, 0);
        EXPECT_EQ(probe.Release(), -1);
        EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_TRUE(LoopbackServer::WriteAll(fd, "<stream>"));
        close(fd);
        // Stop ends the accepting, so the connection must have been taken first.
        const auto limit = steady_clock::now() + kBound;
        while (server.Accepted() == 0 && steady_clock::now() < limit) {
            std::this_thread::sleep_for(5ms);
        }
        server.Stop();
    }
    EXPECT_EQ(received, "<stream>");
}

TEST(TcpConnectProbe, FailuresComeBackAtOnce) {
    struct Case {
        const char* name;
        std::string host;
        int port;
    };
    const std::vector<Case> cases = {
        {"refused", "127.0.0.1", LoopbackServer::ClosedPort()},
        {"no such host", "no-such-host.invalid", 5222},
        {"port out of range", "127.0.0.1", 70000},
        {"no host", "", 5222},
    };
    std::atomic<bool> stop{false};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TcpConnectProbe probe;
        const auto start = steady_clock::now();
        EXPECT_EQ(probe.Connect(c.host, c.port, 60000, kSliceUs, stop), Outcome::Failed);
        EXPECT_LT(steady_clock::now() - start, kBound);
        EXPECT_EQ(probe.Release(), -1);
    }
}

// A listener whose accept queue is full drops the handshake: only the time-out or the
// stop request ends the wait.
TEST(TcpConnectProbe, AStuckHandshakeEndsAtTheTimeOutOrTheStopRequest) {
    LoopbackServer::Stuck stuck;
    {
        std::atomic<bool> stop{false};
        TcpConnectProbe probe;
        const auto start = steady_clock::now();
        EXPECT_EQ(probe.Connect("127.0.0.1", stuck.Port(), 300, kSliceUs, stop), Outcome::TimedOut);
        const auto waited = steady_clock::now() - start;
        EXPECT_GE(waited, 290ms);  // the millisecond clock may end it a tick early
        EXPECT_LT(waited, kBound);
        EXPECT_EQ(probe.Release(), -1);
    }
    {
        std::atomic<bool> stop{false};
        TcpConnectProbe probe;
        std::thread stopper([&stop] {
            std::this_thread::sleep_for(200ms);
            stop = true;
        });
        const auto start = steady_clock::now();
        EXPECT_EQ(probe.Connect("127.0.0.1", stuck.Port(), 60000, kSliceUs, stop),
                  Outcome::Stopped);
        const auto waited = steady_clock::now() - start;
        stopper.join();
        EXPECT_GE(waited, 200ms);
        EXPECT_LT(waited, kBound);
        EXPECT_EQ(probe.Release(), -1);
    }
}
