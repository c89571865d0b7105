/*
 * Checks that the client fails, and fails within a bound, against local servers that misbehave: no
 * answer, a late or malformed answer, a body that drips or breaks off, a refused or stuck
 * connection, and an unwritable download path. Each case starts a LoopbackServer whose session
 * function plays the server side of the exchange. The test asserts both the result and that the
 * call returned before kBound.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "web/http/CHttpClient.h"
#include "web/http/tests/LoopbackServer.h"

namespace {
namespace fs = std::filesystem;
using std::chrono::steady_clock;

// The per-read idle limit used by every client here.
constexpr uint32_t kTimeoutMs = 200;
// Far above the time-outs in play, far below the minutes a missing time-out would take.
constexpr auto kBound = std::chrono::seconds(3);

std::string Headers(size_t contentLength) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(contentLength) + "\r\n\r\n";
}

// A session that reads the request, sends `reply`, and then either closes or stays silent.
LoopbackServer::Session Answer(std::string reply, bool thenHold) {
    // The session first reads the whole request header, and ReadToClose then keeps the socket
    // silent until the client hangs up.
    return [reply, thenHold](int fd) {
        LoopbackServer::ReadUntil(fd, "\r\n\r\n");
        LoopbackServer::WriteAll(fd, reply);
        if (thenHold) {
            LoopbackServer::ReadToClose(fd);
        }
    };
}
}  // namespace

TEST(HttpClientFailure, RequestsWithoutAUsableAnswerFailWithinTheirBound) {
    struct Case {
        const char* name;
        LoopbackServer::Session session;
    };
    const std::vector<Case> cases = {
        {"never answers", Answer("", true)},
        {"closes without answering", Answer("", false)},
        {"answers after the time-out",
         [](int fd) {
             LoopbackServer::ReadUntil(fd, "\r\n\r\n");
             // Sleeps 600 ms, three times the idle limit, so the client has given up before the
             // reply arrives.
             std::this_thread::sleep_for(std::chrono::milliseconds(3 * kTimeoutMs));
             LoopbackServer::WriteAll(fd, Headers(2) + "ok");
         }},
        {"binary garbage", Answer(std::string("\x00\xff\x13\x37garbage\r\n\r\n", 15), true)},
        {"header longer than every buffer",
         Answer("HTTP/1.1 200 OK\r\nX-Filler: " + std::string(300000, 'x') + "\r\n\r\n", false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(c.session);
        CHttpClient client;
        client.SetTimeout(kTimeoutMs);
        ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
        const auto start = steady_clock::now();
        // Every case must fail in SendGet, leaving status 0 and a read that gives 0.
        EXPECT_FALSE(client.SendGet("/"));
        EXPECT_LT(steady_clock::now() - start, kBound);
        EXPECT_EQ(client.GetStatusCode(), 0);
        std::string text;
        EXPECT_EQ(client.ReadToString(text), 0u);
    }
}

TEST(HttpClientFailure, AServerThatDripsBytesIsCutOffAtTheWholeExchangesLimit) {
    std::atomic<bool> done{false};
    LoopbackServer server([&done](int fd) {
        LoopbackServer::ReadUntil(fd, "\r\n\r\n");
        LoopbackServer::WriteAll(fd, Headers(1000));
        // A byte well within every per-read time-out, but never the whole body.
        while (!done && LoopbackServer::WriteAll(fd, "x")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kTimeoutMs / 4));
        }
    });
    // Only the 800 ms limit on the whole exchange can end this one.
    CHttpClient client(HttpClientOptions{.totalTimeoutMs = 4 * kTimeoutMs});
    client.SetTimeout(kTimeoutMs);
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    const auto start = steady_clock::now();
    ASSERT_TRUE(client.SendGet("/"));
    std::string text;
    EXPECT_EQ(client.ReadToString(text), 0u);
    EXPECT_LT(steady_clock::now() - start, kBound);
    // Stops the server loop; after Close its writes fail as well.
    done = true;
    client.Close();
}

TEST(HttpClientFailure, UnreachableServerFails) {
    CHttpClient refused;
    refused.SetTimeout(kTimeoutMs);
    // Connect only builds the handle, so it succeeds even for a closed port, and the failure comes
    // with the first request.
    ASSERT_TRUE(refused.Connect("127.0.0.1", LoopbackServer::ClosedPort()));
    EXPECT_FALSE(refused.SendGet("/"));
    EXPECT_FALSE(refused.SendRestPost("a=1"));

    // A host that never completes the handshake is given up after the connect time-out.
    LoopbackServer::Stuck stuck;
    // The idle limit applies only after connecting, so here only the 300 ms connect time-out ends
    // the wait.
    CHttpClient client(HttpClientOptions{.connectTimeoutMs = 300});
    client.SetTimeout(kTimeoutMs);
    ASSERT_TRUE(client.Connect("127.0.0.1", stuck.Port()));
    const auto start = steady_clock::now();
    EXPECT_FALSE(client.SendGet("/"));
    EXPECT_LT(steady_clock::now() - start, kBound);
}

TEST(HttpClientFailure, BodyCutShortYieldsZeroAndLeavesThePartialFile) {
    struct Case {
        const char* name;
        LoopbackServer::Session session;
    };
    const std::vector<Case> cases = {
        {"closed after the first chunk", Answer(Headers(10000) + std::string(4096, 'a'), false)},
        {"silent in the middle", Answer(Headers(10000) + std::string(5000, 'a'), true)},
    };
    const fs::path file =
        fs::temp_directory_path() / ("lumora_http_cut_" + std::to_string(getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(c.session);
        // Each read runs on a fresh client and a fresh request to the same server.
        auto exchange = [&](const std::function<size_t(CHttpClient&)>& read) {
            CHttpClient client;
            client.SetTimeout(kTimeoutMs);
            EXPECT_TRUE(client.Connect("127.0.0.1", server.Port()));
            EXPECT_TRUE(client.SendGet("/download"));
            EXPECT_EQ(client.GetStatusCode(), 200);
            const auto start = steady_clock::now();
            const size_t result = read(client);
            EXPECT_LT(steady_clock::now() - start, kBound);
            return result;
        };
        EXPECT_EQ(exchange([&](CHttpClient& client) { return client.ReadToFile(file.string()); }),
                  0u);
        // The partial file stays on disk after the failed download.
        EXPECT_EQ(fs::file_size(file), 4096u);

        std::string text = "kept";
        EXPECT_EQ(exchange([&](CHttpClient& client) { return client.ReadToString(text); }), 0u);
        EXPECT_EQ(text, "kept");

        std::vector<char> buffer(20000);
        // The 20000-byte buffer could hold everything that arrived, yet the failure still gives 0.
        EXPECT_EQ(exchange([&](CHttpClient& client) {
                      return client.ReadToBuffer(buffer.data(), buffer.size());
                  }),
                  0u);
    }
    fs::remove(file);
}

TEST(HttpClientFailure, UnwritableFileFailsTheDownload) {
    LoopbackServer server(Answer(Headers(10) + "0123456789", false));
    CHttpClient client;
    client.SetTimeout(kTimeoutMs);
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(client.SendGet("/"));
    // The missing folder makes open fail, so nothing is written and the result is 0.
    EXPECT_EQ(client.ReadToFile("/nonexistent-folder/file"), 0u);
}
