/*
 * Exercises the HTTP client classes against loopback servers: TestSite for ordinary routes and
 * LoopbackServer for scripted raw replies. Each test connects, sends one request and reads the
 * reply through ReadToFile, ReadToString or ReadToBuffer, then checks the returned counts and the
 * stored bytes against TestSite::Pattern. ScopedHostMap writes a host map file and points
 * LUMORA_HOST_MAP at it, so a client that connects by one of the site's names reaches the local
 * server. Tests that compare read forms send a new request for each form, so every read starts
 * from an unread body.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>

#include "common/Hosts.h"
#include "platform/HostMap.h"
#include "web/http/CControlHttpClient.h"
#include "web/http/CHttpClient.h"
#include "web/http/CUpdaterHttpClient.h"
#include "web/http/tests/LoopbackServer.h"
#include "web/http/tests/TestSite.h"

namespace {
namespace fs = std::filesystem;

// Connects to loopback and sends a GET using EXPECT rather than ASSERT, so a failure is reported
// but the caller still gets the client and its own checks fail in turn.
std::unique_ptr<CHttpClient> Get(int port, const std::string& path) {
    auto client = std::make_unique<CHttpClient>();
    client->SetTimeout(1000);
    EXPECT_TRUE(client->Connect("127.0.0.1", port));
    EXPECT_TRUE(client->SendGet(path.c_str()));
    return client;
}

// Reads in binary mode so bytes compare exactly; a file that cannot be opened yields an empty
// string.
std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path TempFile(const std::string& name) {
    // The process id in the name keeps test processes running side by side from sharing a file.
    return fs::temp_directory_path() / ("lumora_http_" + std::to_string(getpid()) + "_" + name);
}

// Points the site's names at the test server for the life of the object.
class ScopedHostMap {
public:
    // Maps port 80 of each of the three site names to the test server's loopback port, then sets
    // the variable and reloads so the new map takes effect at once.
    explicit ScopedHostMap(int port) : file_(TempFile("hosts.map")) {
        std::ofstream(file_) << "# test site\n"
                             << WEB_HOST << ":80 = 127.0.0.1:" << port << "\n"
                             << IM_HOST << ":80 = 127.0.0.1:" << port << "\n"
                             << API_HOST << ":80 = 127.0.0.1:" << port << "\n";
        setenv("LUMORA_HOST_MAP", file_.c_str(), 1);
        HostMap::Reload();
    }
    // Unsets the variable before reloading, so the reload drops the mapping, and deletes the file
    // only after that.
    ~ScopedHostMap() {
        unsetenv("LUMORA_HOST_MAP");
        HostMap::Reload();
        fs::remove(file_);
    }

private:
    fs::path file_;
};
}  // namespace

TEST(HttpClient, StatusDecidesWhetherAnyReadTakesTheBody) {
    TestSite site;
    for (int status : {200, 404, 500}) {
        SCOPED_TRACE(status);
        // Only 200 has a body route; the other statuses come from /status/N, whose page text must
        // never reach the caller.
        const std::string path = status == 200 ? "/body/10" : "/status/" + std::to_string(status);
        auto client = Get(site.Port(), path);
        EXPECT_EQ(client->GetStatusCode(), status);
        const fs::path file = TempFile("status");
        // Removes any file left by an earlier pass, so the exists check below sees only what this
        // read created.
        fs::remove(file);
        const size_t expected = status == 200 ? 10 : 0;
        EXPECT_EQ(client->ReadToFile(file.string()), expected);
        EXPECT_EQ(fs::exists(file), status == 200);
        std::string text;
        // Each read form gets a new client and request, since the first client's reply has already
        // been read.
        EXPECT_EQ(Get(site.Port(), path)->ReadToString(text), expected);
        char buffer[64];
        EXPECT_EQ(Get(site.Port(), path)->ReadToBuffer(buffer, sizeof buffer), expected);
        fs::remove(file);
    }
}

TEST(HttpClient, BodiesArriveWholeInEveryReadForm) {
    TestSite site;
    struct Case {
        size_t size;
        size_t capacity;
        size_t copied;  // whole 4096-byte chunks while they fit
    };
    // {150, 100, 0}: the single 150-byte chunk overflows 100, so nothing is copied; {1000000,
    // 10000, 8192}: two 4096-byte chunks fill 8192 and a third would reach 12288, past 10000.
    const std::vector<Case> cases = {
        {0, 100, 0},        {150, 100, 0},          {150, 150, 150},
        {4095, 4095, 4095}, {4096, 4096, 4096},     {4097, 4096, 4096},
        {4097, 8192, 4097}, {1000000, 10000, 8192}, {1000000, 1000000, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes into " << c.capacity);
        const std::string path = "/body/" + std::to_string(c.size);
        const std::string body = TestSite::Pattern(c.size);

        // Starting from "kept:" shows that ReadToString appends rather than replaces, while its
        // return counts only the body.
        std::string text = "kept:";
        EXPECT_EQ(Get(site.Port(), path)->ReadToString(text), c.size);
        EXPECT_EQ(text, "kept:" + body);

        std::vector<char> buffer(c.capacity);
        const size_t copied = Get(site.Port(), path)->ReadToBuffer(buffer.data(), c.capacity);
        ASSERT_EQ(copied, c.copied);
        EXPECT_EQ(std::string(buffer.data(), copied), body.substr(0, copied));

        const fs::path file = TempFile("body");
        EXPECT_EQ(Get(site.Port(), path)->ReadToFile(file.string()), c.size);
        EXPECT_EQ(FileText(file), body);
        fs::remove(file);
    }
}

TEST(HttpClient, ReadToStringStopsEachChunkAtItsFirstNulButCountsEveryByte) {
    // The filler puts "tail" at offset 4095 and the nul at offset 3; the expected text keeps only
    // "abc" before the nul, yet the return still counts all 4099 bytes.
    const std::string body = std::string("abc\0def", 7) + std::string(4095 - 7, 'x') + "tail";
    // The scripted peer waits for the end of the request headers, answers with an exact
    // Content-Length and keeps the connection open until the client closes it.
    LoopbackServer server([&](int fd) {
        LoopbackServer::ReadUntil(fd, "\r\n\r\n");
        LoopbackServer::WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " +
                                         std::to_string(body.size()) + "\r\n\r\n" + body);
        LoopbackServer::ReadToClose(fd);
    });
    std::string text;
    EXPECT_EQ(Get(server.Port(), "/")->ReadToString(text), body.size());
    EXPECT_EQ(text, "abctail");
}

TEST(HttpClient, EachVariantSendsItsOwnHeaders) {
    TestSite site;
    ScopedHostMap map(site.Port());
    const std::string agent = std::string("User-Agent: ") + CHttpClient::kUserAgent;
    // Rebuilds the echo that TestSite sends, where "-" marks a header the request lacked; the
    // query string never shows because the echo prints only the path.
    auto expect = [&](const std::string& requestLine, const char* accept, const char* pragma,
                      const char* type, const char* body) {
        return requestLine + " HTTP/1.1\n" + agent + "\nAccept: " + accept + "\nPragma: " + pragma +
               "\nContent-Type: " + type + "\nbody: " + body;
    };
    const char* form = "application/x-www-form-urlencoded";
    auto read = [](auto& client) {
        std::string text;
        client.ReadToString(text);
        return text;
    };

    CHttpClient client;
    ASSERT_TRUE(client.Connect(WEB_HOST));
    ASSERT_TRUE(client.SendGet("/echo?a=1"));
    EXPECT_EQ(read(client), expect("GET /echo", "-", "-", "-", ""));
    ASSERT_TRUE(client.Connect(WEB_HOST));
    ASSERT_TRUE(client.SendPost("/echo?a=1"));
    EXPECT_EQ(read(client), expect("POST /echo", "*/*", "no-cache", "-", ""));
    ASSERT_TRUE(client.Connect(API_HOST));
    ASSERT_TRUE(client.SendRestPost("method=x&v=1"));
    EXPECT_EQ(read(client),
              expect("POST /open/rest/server.php", "*/*", "no-cache", form, "method=x&v=1"));

    CUpdaterHttpClient updater;
    ASSERT_TRUE(updater.Connect(WEB_HOST, 80));
    ASSERT_TRUE(updater.SendPost("/echo"));
    EXPECT_EQ(read(updater), expect("POST /echo", "-", "no-cache", "-", ""));

    CControlHttpClient control;
    ASSERT_TRUE(control.Connect());
    ASSERT_TRUE(control.SendPost("/echo"));
    ASSERT_EQ(control.GetStatusCode(), 200);
    // The echo is longer than the control's 100 bytes, so nothing of it is copied.
    char reply[CControlHttpClient::kReplyCapacity];
    EXPECT_EQ(control.ReadToBuffer(reply), 0u);
}

TEST(HttpClient, HostMapChoosesTheServerAndTheHostHeaderKeepsTheName) {
    TestSite site;
    ScopedHostMap map(site.Port());
    CHttpClient client;
    ASSERT_TRUE(client.Connect(WEB_HOST));
    ASSERT_TRUE(client.SendGet("/host"));
    std::string host;
    // The reply is the Host header the server saw, so a match with WEB_HOST shows that the map
    // changed only where the client connected, and that no port was added to the name.
    EXPECT_EQ(client.ReadToString(host), std::string(WEB_HOST).size());
    EXPECT_EQ(host, WEB_HOST);
}

TEST(HttpClient, UpdaterDownloadReportsOneForAnyCompleteBody) {
    TestSite site;
    const fs::path file = TempFile("updater");
    // Size 0 checks that an empty but complete body still counts as success; reusing one path
    // shows that the second download replaces the file rather than appending to it.
    for (size_t size : {0, 5000}) {
        CUpdaterHttpClient updater;
        ASSERT_TRUE(updater.Connect("127.0.0.1", site.Port()));
        ASSERT_TRUE(updater.SendGet(("/body/" + std::to_string(size)).c_str()));
        EXPECT_EQ(updater.ReadToFile(file.string()), 1);
        EXPECT_EQ(fs::file_size(file), size);
    }
    CUpdaterHttpClient missing;
    ASSERT_TRUE(missing.Connect("127.0.0.1", site.Port()));
    ASSERT_TRUE(missing.SendGet("/status/404"));
    // A 404 reports 0 instead of 1.
    EXPECT_EQ(missing.ReadToFile(file.string()), 0);
    fs::remove(file);
}

TEST(HttpClient, SecondConnectClosesTheFirstConnection) {
    // Set only once ReadToClose returns, which happens when the client drops the connection; the
    // five-second wait is shorter than the session's receive limit, so a timeout cannot fake it.
    std::promise<void> firstClosed;
    LoopbackServer first([&](int fd) {
        LoopbackServer::ReadUntil(fd, "\r\n\r\n");
        LoopbackServer::WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfirst");
        LoopbackServer::ReadToClose(fd);
        firstClosed.set_value();
    });
    TestSite second;

    CHttpClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", first.Port()));
    ASSERT_TRUE(client.SendGet("/"));
    ASSERT_EQ(client.GetStatusCode(), 200);
    ASSERT_TRUE(client.Connect("127.0.0.1", second.Port()));
    // Reconnecting clears the status of the previous reply.
    EXPECT_EQ(client.GetStatusCode(), 0);
    EXPECT_EQ(firstClosed.get_future().wait_for(std::chrono::seconds(5)),
              std::future_status::ready);
    ASSERT_TRUE(client.SendGet("/body/3"));
    std::string text;
    EXPECT_EQ(client.ReadToString(text), 3u);
    EXPECT_EQ(text, TestSite::Pattern(3));
}

TEST(HttpClient, OperationsOutOfOrderFailQuietly) {
    CHttpClient client;
    std::string text;
    char buffer[8];
    // Before any Connect, sending fails and every query reports zero.
    EXPECT_FALSE(client.SendGet("/"));
    EXPECT_EQ(client.GetStatusCode(), 0);
    EXPECT_EQ(client.ReadToString(text), 0u);
    EXPECT_EQ(client.ReadToBuffer(buffer, sizeof buffer), 0u);
    // An empty host name is refused; after a successful Connect a null path still fails, and after
    // Close a send fails again.
    EXPECT_FALSE(client.Connect("", 80));
    ASSERT_TRUE(client.Connect("127.0.0.1", 80));
    EXPECT_FALSE(client.SendGet(nullptr));
    client.Close();
    EXPECT_FALSE(client.SendPost("/"));
}
