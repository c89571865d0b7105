#pragma once
// A local request/reply channel between two processes of the same user (stands in for a
// message-mode named pipe): a Unix socket "<RuntimeDir()><name>" of mode 0600 in the
// user's private runtime folder. Message boundaries are kept (SOCK_SEQPACKET), so each
// read returns one request as it was written. Peers of another user are refused.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class LocalPipeServer {
public:
    // The reply to one request, written back on the same connection.
    using Handler = std::function<std::string(std::string_view request)>;

    LocalPipeServer() = default;
    ~LocalPipeServer();
    LocalPipeServer(const LocalPipeServer&) = delete;
    LocalPipeServer& operator=(const LocalPipeServer&) = delete;

    // Creates the socket, replacing one left behind by an earlier process (the caller owns
    // the name: it holds the instance lock). false when it cannot be created.
    bool Create(std::string_view name);
    // Serves clients until Close: reads each request of at most maxRequest bytes (a longer
    // one is cut), writes the handler's reply, and reads the client's next request until
    // it hangs up, a read or write fails, or it sends nothing for idleMs. Clients are
    // served side by side, so one that connects and stays silent holds up nobody.
    void Serve(size_t maxRequest, const Handler& handler, int idleMs = 1000);
    // Ends Serve (callable from any thread) and removes the socket.
    void Close();

    static std::string PathFor(std::string_view name);

private:
    struct Client {
        int fd;
        std::chrono::steady_clock::time_point deadline;
    };
    // How often Serve looks at Close and at clients past their deadline.
    static constexpr int kWakeMs = 100;

    void Accept(int listenFd, std::vector<Client>& clients, int idleMs);
    // false when the client is done: it hung up, or a read or write failed.
    bool ServeRequest(int fd, std::vector<char>& buffer, const Handler& handler);
    bool Stopping() const { return stopping_.load(); }

    std::mutex mutex_;  // guards the descriptors against Close from another thread
    int listenFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::string path_;
};

// One transaction: connects to the named server, writes the request and reads one reply
// of at most maxReply bytes, all within timeoutMs. false when no server of this user
// answers in time.
bool CallLocalPipe(std::string_view name, std::string_view request, std::string& reply,
                   size_t maxReply, int timeoutMs);
