// The local request/reply channel over a Unix socket in the private runtime folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "platform/LocalPipe.h"

namespace {

class LocalPipeTest : public testing::Test {
protected:
    void Serve(size_t maxRequest) {
        ASSERT_TRUE(server_.Create("TestPipe"));
        thread_ = std::thread([this, maxRequest] {
            server_.Serve(maxRequest, [](std::string_view request) {
                return "got " + std::to_string(request.size()) + ":" + std::string(request);
            });
        });
    }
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
    EXPECT_EQ(reply, "got 2");

    struct stat info {};
    ASSERT_EQ(stat(LocalPipeServer::PathFor("TestPipe").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(LocalPipeTest, NoServerAndAClosedServerFail) {
    std::string reply = "stale";
    EXPECT_FALSE(CallLocalPipe("TestPipe", "x", reply, 8, 200));
    EXPECT_EQ(reply, "");
    Serve(8);
    server_.Close();
    thread_.join();
    EXPECT_FALSE(CallLocalPipe("TestPipe", "x", reply, 8, 200));
}

}  // namespace
