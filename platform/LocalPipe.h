#pragma once
// A local request/reply channel between two processes of the same user (stands in for a
// message-mode named pipe): a Unix socket "<RuntimeDir()><name>" of mode 0600 in the
// user's private runtime folder. Message boundaries are kept (SOCK_SEQPACKET), so each
// read returns one request as it was written. Peers of another user are refused.
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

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
    // Serves one client at a time until Close: reads a request of at most maxRequest
    // bytes (a longer one is cut), writes the handler's reply, and reads the next request
    // of the same client until it hangs up or a read or write fails.
    void Serve(size_t maxRequest, const Handler& handler);
    // Ends Serve (callable from any thread) and removes the socket.
    void Close();

    static std::string PathFor(std::string_view name);

private:
    void ServeClient(int client, size_t maxRequest, const Handler& handler);
    bool Stopping() const { return stopping_.load(); }

    std::mutex mutex_;  // guards the descriptors against Close from another thread
    int listenFd_ = -1;
    int clientFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::string path_;
};

// One transaction: connects to the named server, writes the request and reads one reply
// of at most maxReply bytes, all within timeoutMs. false when no server of this user
// answers in time.
bool CallLocalPipe(std::string_view name, std::string_view request, std::string& reply,
                   size_t maxReply, int timeoutMs);
