// The local request/reply channel over a Unix socket in the private runtime folder.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/LocalPipe.h"

namespace {

class LocalPipeTest : public testing::Test {
protected:
    // Create runs on the test thread before the serving thread starts, so the pipe already exists
    // when Serve returns.
    void Serve(size_t maxRequest) {
        ASSERT_TRUE(server_.Create("TestPipe"));
        thread_ = std::thread([this, maxRequest] {
            server_.Serve(maxRequest, [](std::string_view request) {
                return "got " + std::to_string(request.size()) + ":" + std::string(request);
            });
        });
    }
    // Close comes first so that Serve returns and the thread can be joined; the joinable check
    // covers tests that never served or that have already joined.
    ~LocalPipeTest() override {
        server_.Close();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    LocalPipeServer server_;
    std::thread thread_;
};

TEST_F(LocalPipeTest, OneRequestOneReplyWithBoundariesKept) {
    Serve(8);
    std::string reply;
    ASSERT_TRUE(CallLocalPipe("TestPipe", "hello", reply, 64, 1000));
    EXPECT_EQ(reply, "got 5:hello");
    // A longer request is cut to what the server reads; a short reply buffer cuts the reply.
    ASSERT_TRUE(CallLocalPipe("TestPipe", "0123456789", reply, 64, 1000));
    EXPECT_EQ(reply, "got 8:01234567");
    ASSERT_TRUE(CallLocalPipe("TestPipe", "ab", reply, 5, 1000));
    // A five-byte reply buffer keeps only "got 2" of "got 2:ab".
    EXPECT_EQ(reply, "got 2");

    struct stat info {};
    ASSERT_EQ(stat(LocalPipeServer::PathFor("TestPipe").c_str(), &info), 0);
    // Only the permission bits are compared, because st_mode also carries the file type.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(LocalPipeTest, NoServerAndAClosedServerFail) {
    std::string reply = "stale";
    EXPECT_FALSE(CallLocalPipe("TestPipe", "x", reply, 8, 200));
    // A failed call empties the reply instead of leaving the old value.
    EXPECT_EQ(reply, "");
    Serve(8);
    // Closing and joining here leave no server for the second call, and the destructor then finds
    // the thread no longer joinable.
    server_.Close();
    thread_.join();
    EXPECT_FALSE(CallLocalPipe("TestPipe", "x", reply, 8, 200));
}

TEST_F(LocalPipeTest, AClientThatSaysNothingHoldsUpNobodyAndIsDroppedAfterItsWait) {
    Serve(8);
    // A connection that never sends a request.
    const int idle = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = LocalPipeServer::PathFor("TestPipe");
    // Copying one byte less than sun_path keeps the zero terminator that the zeroed address
    // already holds.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(connect(idle, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const auto start = std::chrono::steady_clock::now();
    std::string reply;
    ASSERT_TRUE(CallLocalPipe("TestPipe", "hi", reply, 64, 1000));
    EXPECT_EQ(reply, "got 2:hi");
    // Finishing in under 500 ms shows that the idle connection did not hold up the request behind
    // it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));

    // After its wait the silent client is hung up on.
    pollfd hangUp{idle, POLLIN, 0};
    // poll reports the socket readable when the peer hangs up, and recv returning 0 means end of
    // stream, so the server closed the connection rather than sending data.
    ASSERT_EQ(poll(&hangUp, 1, 3000), 1);
    char byte = 0;
    EXPECT_EQ(recv(idle, &byte, 1, 0), 0);
    close(idle);
}

}  // namespace
