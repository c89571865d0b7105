/*
 * Tests of the SOCKS5 proxy check against a loopback fake. The fake reads a 4-byte greeting,
 * answers with a chosen method, runs the user-and-password sub-negotiation only when method 2 is
 * chosen, and records everything the client sent. The cases cover replies that decide the result,
 * the exact bytes sent, credentials too long to send, unreachable proxies bounded by the connect
 * wait, and the dispatch from TestProxy.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "im/ProxyTest.h"
#include "web/http/tests/LoopbackServer.h"

namespace {
using std::chrono::steady_clock;

const ProxyTestOptions kQuick{.connectWaitMs = 300, .ioTimeoutMs = 200};
constexpr auto kBound = std::chrono::seconds(3);

// Each int is narrowed to one char, so zero bytes and 0xFF fit into the string.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) {
        bytes += static_cast<char>(v);
    }
    return bytes;
}

// A fake SOCKS5 proxy: answers the greeting with `choice` and, when it asks for user and
// password, the sub-negotiation with `verdict`. Records everything the client sent.
class FakeSocks5Proxy {
public:
    FakeSocks5Proxy(std::string choice, std::string verdict)
        : server_([this, choice, verdict](int fd) {
              // Exactly 4 greeting bytes are read: version 5, two methods, then methods 0 and 2.
              greeting_ = LoopbackServer::ReadExactly(fd, 4);
              LoopbackServer::WriteAll(fd, choice);
              // Only the choice 05 02 leads to a sub-negotiation, so for any other choice Auth
              // stays empty.
              if (choice == Bytes({5, 2})) {
                  auth_ = ReadSubNegotiation(fd);
                  LoopbackServer::WriteAll(fd, verdict);
              }
              // Everything after the handshake is kept, and an expected empty Rest shows the
              // client sends nothing more.
              rest_ = LoopbackServer::ReadToClose(fd);
          }) {}

    int Port() const { return server_.Port(); }
    // Ends the fake's session; what the client sent may be read afterwards.
    void Finish() { server_.Stop(); }
    const std::string& Greeting() const { return greeting_; }
    const std::string& Auth() const { return auth_; }
    const std::string& Rest() const { return rest_; }

private:
    // Version, user length, user, password length, password: as far as the client sent.
    static std::string ReadSubNegotiation(int fd) {
        // Each read may return less when the client stops early. The unsigned char casts keep
        // lengths from 128 to 255 from turning negative.
        std::string got = LoopbackServer::ReadExactly(fd, 2);
        if (got.size() == 2) {
            got += LoopbackServer::ReadExactly(fd, static_cast<unsigned char>(got[1]));
            const std::string length = LoopbackServer::ReadExactly(fd, 1);
            if (!length.empty()) {
                got +=
                    length + LoopbackServer::ReadExactly(fd, static_cast<unsigned char>(length[0]));
            }
        }
        return got;
    }

    std::string greeting_;
    std::string auth_;
    std::string rest_;
    LoopbackServer server_;
};
}  // namespace

TEST(ProxyTestSocks5, MethodChoiceAndAuthenticationDecide) {
    struct Case {
        const char* name;
        std::string choice;
        std::string verdict;
        bool passes;
    };
    // The check passes only for 05 00, or for 05 02 followed by the verdict 01 00, and extra bytes
    // after either are tolerated. Refusals, short replies, missing replies and foreign replies
    // fail within the I/O wait.
    const std::vector<Case> cases = {
        {"no authentication needed", Bytes({5, 0}), "", true},
        {"credentials accepted", Bytes({5, 2}), Bytes({1, 0}), true},
        {"choice longer than every buffer", Bytes({5, 0}) + std::string(5000, 'z'), "", true},
        {"verdict longer than every buffer", Bytes({5, 2}), Bytes({1, 0}) + std::string(5000, 'z'),
         true},
        {"credentials refused", Bytes({5, 2}), Bytes({1, 1}), false},
        {"verdict cut short", Bytes({5, 2}), Bytes({1}), false},
        {"no verdict", Bytes({5, 2}), "", false},
        {"no acceptable method", Bytes({5, 0xFF}), "", false},
        {"other method", Bytes({5, 1}), "", false},
        {"not a SOCKS5 server", "HTTP/1.1 400 Bad Request\r\n\r\n", "", false},
        {"one byte", Bytes({5}), "", false},
        {"silence", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSocks5Proxy proxy(c.choice, c.verdict);
        const auto start = steady_clock::now();
        EXPECT_EQ(Socks5Proxy("s3cret", "127.0.0.1", proxy.Port(), "alice", kQuick), c.passes);
        EXPECT_LT(steady_clock::now() - start, kBound);
    }
}

TEST(ProxyTestSocks5, GreetingAndSubNegotiationAreExact) {
    FakeSocks5Proxy asking(Bytes({5, 2}), Bytes({1, 0}));
    ASSERT_TRUE(Socks5Proxy("s3cret", "127.0.0.1", asking.Port(), "alice", kQuick));
    asking.Finish();
    EXPECT_EQ(asking.Greeting(), Bytes({5, 2, 0, 2}));
    // The sub-negotiation is version 1, length 5, "alice", length 6, "s3cret".
    EXPECT_EQ(asking.Auth(), Bytes({1, 5}) + "alice" + Bytes({6}) + "s3cret");
    EXPECT_EQ(asking.Rest(), "");

    FakeSocks5Proxy open(Bytes({5, 0}), "");
    ASSERT_TRUE(Socks5Proxy("s3cret", "127.0.0.1", open.Port(), "alice", kQuick));
    open.Finish();
    EXPECT_EQ(open.Greeting(), Bytes({5, 2, 0, 2}));
    EXPECT_EQ(open.Rest(), "");  // no credentials go out when none are asked for
}

TEST(ProxyTestSocks5, CredentialsTooLongForTheirLengthByteAreNotSent) {
    struct Case {
        std::string user;
        std::string password;
    };
    // A 256-byte user or a 300-byte password exceeds the 255 that one length byte can hold. The
    // check fails, and an empty Auth shows that nothing was sent.
    for (const Case& c : {Case{std::string(256, 'u'), "pw"}, Case{"u", std::string(300, 'p')}}) {
        FakeSocks5Proxy proxy(Bytes({5, 2}), Bytes({1, 0}));
        EXPECT_FALSE(Socks5Proxy(c.password, "127.0.0.1", proxy.Port(), c.user, kQuick));
        proxy.Finish();
        EXPECT_EQ(proxy.Auth(), "");
    }
}

TEST(ProxyTestSocks5, UnreachableProxyFailsWithinTheConnectWait) {
    EXPECT_FALSE(Socks5Proxy("", "localhost", 1080, "", kQuick));
    EXPECT_FALSE(Socks5Proxy("", "127.0.0.1", LoopbackServer::ClosedPort(), "", kQuick));

    // A listener whose accept queue is full drops further handshakes, so the connection
    // neither succeeds nor is refused: only the connect wait ends the attempt.
    LoopbackServer::Stuck stuck;
    const auto start = steady_clock::now();
    EXPECT_FALSE(Socks5Proxy("", "127.0.0.1", stuck.Port(), "", kQuick));
    const auto waited = steady_clock::now() - start;
    // The lower bound proves that the connect wait is what ended the attempt, and the upper bound
    // proves that the wait was applied.
    EXPECT_GE(waited, std::chrono::milliseconds(kQuick.connectWaitMs));
    EXPECT_LT(waited, kBound);
}

TEST(ProxyTestSocks5, TestProxyRunsTheSocks5Test) {
    // With useProxy 1 and the SOCKS5 type, TestProxy reaches the fake. The fake needs no
    // authentication, so the check passes.
    FakeSocks5Proxy proxy(Bytes({5, 0}), "");
    ProxySettings settings;
    settings.useProxy = 1;
    settings.type = kProxyTypeSocks5;
    settings.server = "127.0.0.1";
    settings.port = proxy.Port();
    EXPECT_TRUE(TestProxy(settings, kQuick));
}
