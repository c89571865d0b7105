#pragma once
// One HTTP exchange at a time: connect to a host, send one request, check the status,
// read the body, close. Built on libcurl; the host map decides where a name connects,
// the Host header keeps the real name. Every operation reports failure by its result.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct HttpClientOptions {
    // Sent with POST requests: "Accept: */*" and "Pragma: no-cache" (forced reload).
    bool postSendsAccept = true;
    bool postForcesReload = true;
    // Connect time-out in milliseconds, so a dead host cannot hold a worker thread.
    long connectTimeoutMs = 5000;
    // The whole exchange, from connecting to the end of the body, in milliseconds: a server
    // that keeps sending a byte now and then cannot hold a worker thread either.
    long totalTimeoutMs = 30000;
};

class CHttpClient {
public:
    static constexpr const char* kUserAgent =
        "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)";
    static constexpr const char* kRestPath = "/open/rest/server.php";

    explicit CHttpClient(HttpClientOptions options = {});
    ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // Send time-out and per-read receive time-out, in milliseconds.
    void SetTimeout(uint32_t ms) { timeoutMs_ = ms; }
    uint32_t Timeout() const { return timeoutMs_; }

    // Closes whatever is still open, then connects to host:port.
    bool Connect(std::string_view host, int port = 80);
    // Each Send* runs the request until the response headers are in; the reads then pull
    // the body. Every read gives 0 unless the status is 200, and 0 when the body breaks
    // off (lost connection, or no data for the time-out).
    bool SendGet(const char* path);
    bool SendPost(const char* path);
    bool SendRestPost(std::string_view formBody);
    int GetStatusCode() const;
    // Whole chunks of up to 4096 bytes while they fit; the buffer is not terminated.
    size_t ReadToBuffer(char* buffer, size_t capacity);
    // Appends chunks of up to 4095 bytes, each up to its first NUL; returns bytes read.
    // A body that breaks off leaves the string as it was.
    size_t ReadToString(std::string& out);
    // Streams the body into the file, which the client's downloads (the members'
    // pictures) make readable by the user alone (0600); bytes written, or 0 on any
    // failure (the partial file stays).
    size_t ReadToFile(const std::string& path);
    void Close();

protected:
    // Streams the body into the file, made with `mode` (less the umask) when new; true
    // when all of it was written (also when empty).
    bool DownloadToFile(const std::string& path, size_t& written, unsigned mode);

private:
    enum class Method { Get, Post, RestPost };
    // How a pass over the body ended: its end, the taker declined a chunk, or a failure.
    enum class ReadEnd { Complete, Declined, Failed };
    class Impl;

    bool Send(Method method, const char* path, std::string_view body);
    // Hands the body to `take` in chunks of `chunkSize` bytes (the last one may be shorter)
    // while it returns true. Requires status 200.
    ReadEnd ReadChunks(size_t chunkSize, const std::function<bool(std::string_view)>& take);

    HttpClientOptions options_;
    uint32_t timeoutMs_ = 1000;
    std::unique_ptr<Impl> impl_;
};
