/*
 * Tests how HostMap parses "name:port = host:port" lines, what Resolve and CurlConnectTo return,
 * how the instance chosen by the environment reloads, and that CanReach connects through the map
 * to a real loopback listener.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/HostMap.h"
#include "platform/Network.h"
#include "tests/support/IsolatedUserFolders.h"
#include "tests/support/TextFile.h"

namespace {

TEST(HostMap, ParsesEntriesAndSkipsTheRest) {
    // The input mixes CRLF and LF line ends, leading blanks, a trailing # comment, a duplicate key
    // and a bracketed IPv6 target. It also has five malformed lines, which are dropped: one
    // without '=', one with a non-numeric port, one with a target port above 65535, one with an
    // empty target host and one with a target port of zero.
    const HostMap map = HostMap::Parse(
        "# devsite\n"
        "www.veloria.com:80 = 127.0.0.1:18080\r\n"
        "  IM.veloria.com:5222=127.0.0.1:15222   # prosody\n"
        "www.veloria.com:80 = 10.0.0.1:1\n"
        "api.veloria.com:80 = [::1]:8081\n"
        "\n"
        "no equals sign\n"
        "bad:port = 1.2.3.4:http\n"
        "toolarge:80 = 1.2.3.4:70000\n"
        "nohost:80 = :80\n"
        "zero:80 = 1.2.3.4:0\n");
    const struct {
        const char* host;
        int port;
        Endpoint to;
    } cases[] = {
        {"www.veloria.com", 80, {"127.0.0.1", 18080}},   // first entry wins
        {"im.veloria.com", 5222, {"127.0.0.1", 15222}},  // names ignore case
        {"im.veloria.com", 80, {"im.veloria.com", 80}},  // other port: itself
        {"api.veloria.com", 80, {"::1", 8081}},
        {"bad", 0, {"bad", 0}},
        {"toolarge", 80, {"toolarge", 80}},
        {"zero", 80, {"zero", 80}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(map.Resolve(c.host, c.port), c.to) << c.host;
    }
    EXPECT_EQ(map.CurlConnectTo(), (std::vector<std::string>{
                                       "www.veloria.com:80:127.0.0.1:18080",
                                       "IM.veloria.com:5222:127.0.0.1:15222",
                                       "www.veloria.com:80:10.0.0.1:1",
                                       "api.veloria.com:80:[::1]:8081",
                                   }));
    // A map made only of comments and blank lines is empty.
    EXPECT_TRUE(HostMap::Parse("# nothing\n\n").Empty());
}

TEST(HostMap, InstanceReadsTheNamedFileAndReloads) {
    const auto file = IsolatedUserFolders::Root() / "hosts.map";
    WriteText(file, "a.test:1 = b.test:2\n");
    // The file that LUMORA_HOST_MAP names is read only when Reload runs, so rewriting it without a
    // Reload leaves Instance unchanged.
    setenv("LUMORA_HOST_MAP", file.c_str(), 1);
    HostMap::Reload();
    const HostMap& first = HostMap::Instance();
    EXPECT_EQ(first.Resolve("a.test", 1), (Endpoint{"b.test", 2}));
    WriteText(file, "a.test:1 = c.test:3\n");
    EXPECT_EQ(HostMap::Instance().Resolve("a.test", 1), (Endpoint{"b.test", 2}));
    HostMap::Reload();
    EXPECT_EQ(HostMap::Instance().Resolve("a.test", 1), (Endpoint{"c.test", 3}));
    EXPECT_EQ(first.Resolve("a.test", 1), (Endpoint{"b.test", 2}));  // old references stay valid
    // Unsetting the variable and reloading keeps this file away from later tests.
    unsetenv("LUMORA_HOST_MAP");
    HostMap::Reload();
}

// A listening loopback socket on a free port.
class Listener {
public:
    // Binding to port 0 lets the kernel pick a free port, and getsockname reads back which one it
    // chose.
    Listener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
        listen(fd_, 4);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { Close(); }
    // Close can run before the destructor, and resetting fd_ to -1 stops the destructor from
    // closing the descriptor a second time.
    void Close() {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(CanReach, ConnectsThroughTheHostMap) {
    Listener server;
    const auto file = IsolatedUserFolders::Root() / "reach.map";
    WriteText(file, "www.veloria.com:80 = 127.0.0.1:" + std::to_string(server.Port()) + "\n");
    setenv("LUMORA_HOST_MAP", file.c_str(), 1);
    HostMap::Reload();
    // The mapped name reaches the listener only through the map entry, while localhost reaches it
    // by its real port.
    EXPECT_TRUE(CanReach("www.veloria.com", 80, 2000));
    EXPECT_TRUE(CanReach("localhost", server.Port(), 2000));
    EXPECT_FALSE(CanReach("no-such-host.invalid", 80, 2000));
    const int port = server.Port();
    // Once the socket is closed nothing listens on the port, so both the mapped name and the
    // direct address must fail.
    server.Close();
    EXPECT_FALSE(CanReach("www.veloria.com", 80, 2000));
    EXPECT_FALSE(CanReach("127.0.0.1", port, 2000));
    unsetenv("LUMORA_HOST_MAP");
    HostMap::Reload();
}

}  // namespace
