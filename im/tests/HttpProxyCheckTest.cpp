/*
 * Tests of the HTTP CONNECT proxy check against a loopback fake that records the request head and
 * answers with a fixed reply. The shortened waits in kQuick keep every check far under kBound, so
 * a slow result points to a wait that was not applied. The tests cover how the status line
 * decides, the exact request bytes, which server addresses are accepted, host-map redirection, how
 * TestProxy follows the settings, and the result that StartProxyTest reports through its callback.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include "im/ProxyTest.h"
#include "platform/HostMap.h"
#include "web/http/tests/LoopbackServer.h"

namespace {
using std::chrono::steady_clock;

// A 300 ms connect wait and a 200 ms wait for each read or write.
const ProxyTestOptions kQuick{.connectWaitMs = 300, .ioTimeoutMs = 200};
// Far above the injected time-outs, far below the real 8 s + 5 s.
constexpr auto kBound = std::chrono::seconds(3);

// The fixed user and password make the expected header Basic YWxpY2U6czNjcmV0, which is checked at
// the end of TestProxyFollowsTheSettings.
ProxySettings Settings(int useProxy, int type, std::string server, int port) {
    ProxySettings settings;
    settings.useProxy = useProxy;
    settings.type = type;
    settings.server = std::move(server);
    settings.port = port;
    settings.user = "alice";
    settings.password = "s3cret";
    return settings;
}

// A fake HTTP proxy: records the request, sends `reply` (nothing when empty), and stays
// connected until the client hangs up.
class FakeHttpProxy {
public:
    // The handler reads the request up to the blank line, writes the reply, and then drains until
    // the client closes. The client therefore decides when the connection ends, and a silent reply
    // leaves the client waiting for its I/O time-out.
    explicit FakeHttpProxy(std::string reply)
        : server_([this, reply](int fd) {
              request_ = LoopbackServer::ReadUntil(fd, "\r\n\r\n");
              LoopbackServer::WriteAll(fd, reply);
              LoopbackServer::ReadToClose(fd);
          }) {}

    int Port() const { return server_.Port(); }
    int Connections() const { return server_.Accepted(); }
    // Ends the fake's session; the request may be read afterwards.
    void Finish() { server_.Stop(); }
    const std::string& Request() const { return request_; }

private:
    std::string request_;
    LoopbackServer server_;
};
}  // namespace

TEST(ProxyTestHttp, StatusLineDecides) {
    struct Case {
        std::string reply;
        bool passes;
    };
    // A 200 after HTTP/1.x passes, whatever the letter case and even with no line end or with a
    // 5000-byte tail. A cut-off code, HTTP/2, binary bytes and silence all fail.
    const std::vector<Case> cases = {
        {"HTTP/1.1 200 Connection established\r\n\r\n", true},
        {"HTTP/1.1 200 whatever the proxy likes to say\r\n\r\n", true},
        {"HTTP/1.0 200", true},
        {"http/1.0 200 ok\r\n\r\n", true},
        {"HTTP/1.1 200 " + std::string(5000, 'x'), true},
        {"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", false},
        {"HTTP/1.1 20", false},
        {"HTTP/2 200\r\n\r\n", false},
        {std::string("\x05\x00\xff\x00garbage", 11), false},
        {std::string(5000, '\xee'), false},
        {"", false},  // silence
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.substr(0, 40));
        FakeHttpProxy proxy(c.reply);
        const auto start = steady_clock::now();
        EXPECT_EQ(HttpConnectProxy("pw", "127.0.0.1", proxy.Port(), "", kQuick), c.passes);
        EXPECT_LT(steady_clock::now() - start, kBound);
    }
}

TEST(ProxyTestHttp, ConnectRequestIsExact) {
    struct Case {
        const char* user;
        const char* password;
        std::string request;
    };
    const std::vector<Case> cases = {
        {"alice", "s3cret",
         "CONNECT www.veloria.com:80 HTTP/1.0\r\n"
         "Proxy-Authorization: Basic YWxpY2U6czNjcmV0\r\n\r\n"},
        {"", "s3cret", "CONNECT www.veloria.com:80 HTTP/1.0\r\n\r\n"},
    };
    for (const Case& c : cases) {
        FakeHttpProxy proxy("HTTP/1.0 200 OK\r\n\r\n");
        EXPECT_TRUE(HttpConnectProxy(c.password, "127.0.0.1", proxy.Port(), c.user, kQuick));
        // Finish comes before Request so that the fake's handler has finished storing the request.
        proxy.Finish();
        EXPECT_EQ(proxy.Request(), c.request);
    }
}

TEST(ProxyTestHttp, ServerMustBeAReachableDottedAddress) {
    FakeHttpProxy proxy("HTTP/1.1 200 OK\r\n\r\n");
    // Host names, a three-part address and an empty server are all refused. A connection count of
    // 0 shows they are refused before any connect.
    for (const char* server : {"localhost", "proxy.invalid", "127.0.0", ""}) {
        SCOPED_TRACE(server);
        EXPECT_FALSE(HttpConnectProxy("", server, proxy.Port(), "", kQuick));
    }
    EXPECT_EQ(proxy.Connections(), 0);
    EXPECT_FALSE(HttpConnectProxy("", "127.0.0.1", LoopbackServer::ClosedPort(), "", kQuick));
    // 70000 is above the largest TCP port, 65535.
    EXPECT_FALSE(HttpConnectProxy("", "127.0.0.1", 70000, "", kQuick));
}

TEST(ProxyTestHttp, HostMapRedirectsTheProxyAddress) {
    FakeHttpProxy proxy("HTTP/1.1 200 OK\r\n\r\n");
    const auto file =
        std::filesystem::temp_directory_path() / ("lumora_proxy_map_" + std::to_string(getpid()));
    std::ofstream(file) << "192.0.2.7:3128 = 127.0.0.1:" << proxy.Port() << "\n";
    setenv("LUMORA_HOST_MAP", file.c_str(), 1);
    HostMap::Reload();
    EXPECT_TRUE(HttpConnectProxy("", "192.0.2.7", 3128, "", kQuick));
    unsetenv("LUMORA_HOST_MAP");
    HostMap::Reload();
    std::filesystem::remove(file);
}

TEST(ProxyTestHttp, TestProxyFollowsTheSettings) {
    FakeHttpProxy http("HTTP/1.1 200 OK\r\n\r\n");
    struct Case {
        ProxySettings settings;
        bool passes;
    };
    // With useProxy 0 the check passes whatever the server. With useProxy 1 it needs a server, a
    // port above 0 and a known type, and the type 2 case fails. Only the last case reaches the
    // fake, which is why exactly one connection is expected afterwards.
    const std::vector<Case> cases = {
        {Settings(0, kProxyTypeHttp, "", 0), true},
        {Settings(0, kProxyTypeHttp, "127.0.0.1", LoopbackServer::ClosedPort()), true},
        {Settings(1, kProxyTypeHttp, "", http.Port()), false},
        {Settings(1, kProxyTypeHttp, "127.0.0.1", 0), false},
        {Settings(1, kProxyTypeHttp, "127.0.0.1", -1), false},
        {Settings(1, 2, "127.0.0.1", http.Port()), false},
        {Settings(1, kProxyTypeHttp, "127.0.0.1", http.Port()), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TestProxy(c.settings, kQuick), c.passes);
    }
    http.Finish();
    EXPECT_EQ(http.Connections(), 1);
    EXPECT_NE(http.Request().find("Proxy-Authorization: Basic YWxpY2U6czNjcmV0"),
              std::string::npos);
}

TEST(ProxyTestHttp, StartProxyTestReportsTheResultFromItsThread) {
    FakeHttpProxy good("HTTP/1.1 200 OK\r\n\r\n");
    FakeHttpProxy refusing("HTTP/1.1 407 No\r\n\r\n");
    struct Case {
        int type;
        int port;
        bool passes;
    };
    const std::vector<Case> cases = {
        {kProxyTypeHttp, good.Port(), true},
        {kProxyTypeHttp, refusing.Port(), false},
        {7, good.Port(), false},
    };
    for (const Case& c : cases) {
        // The promise sits in a shared_ptr so that the callback's copy keeps it alive whenever the
        // callback runs. The unknown type 7 must also be reported, as false.
        auto received = std::make_shared<std::promise<bool>>();
        auto result = received->get_future();
        StartProxyTest(
            c.type, [received](bool passed) { received->set_value(passed); }, c.port, "pw", "",
            "127.0.0.1", kQuick);
        ASSERT_EQ(result.wait_for(kBound), std::future_status::ready);
        EXPECT_EQ(result.get(), c.passes);
    }
}
