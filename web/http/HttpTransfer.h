#pragma once
// One HTTP request run through libcurl's multi interface, so that the caller pulls the body
// piece by piece. libcurl is paused while the caller has not taken what already arrived,
// which keeps memory bounded for downloads of any size.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include <curl/curl.h>

class HttpTransfer {
public:
    enum class Chunk { Data, End, Failed };

    // Takes an easy handle set up for one request; the handle stays the caller's.
    explicit HttpTransfer(CURL* easy);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Sends the request and waits for the final response headers. Once connected, the
    // request fails when nothing moves for idleMs.
    bool AwaitHeaders(long idleMs);
    bool HeadersDone() const { return headersDone_; }
    long StatusCode() const { return status_; }
    // Why the transfer ended, once it has (CURLE_OK while it runs or after a clean end).
    CURLcode Result() const { return result_; }
    // The next `max` bytes of the body (fewer only for its last piece). The view stays
    // valid until the next call. Failed when the transfer broke or nothing arrived for
    // idleMs.
    Chunk NextChunk(size_t max, long idleMs, std::string_view& out);

private:
    using Clock = std::chrono::steady_clock;

    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static int OnConnected(void* self, char*, char*, int, int);
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow);

    // Runs libcurl until `ready` holds or the transfer ends (true), or until it stalls
    // for idleMs after connecting (false: the transfer is then given up).
    bool Drive(const std::function<bool()>& ready, long idleMs);
    void CollectResult();
    void Resume();
    size_t Available() const { return buffer_.size() - head_; }
    void DropConsumed();

    CURL* easy_;
    CURLM* multi_;
    Clock::time_point lastProgress_;
    curl_off_t uploaded_ = 0;
    bool connected_ = false;
    bool headersDone_ = false;
    bool finished_ = false;
    bool paused_ = false;
    CURLcode result_ = CURLE_OK;
    long status_ = 0;
    std::vector<char> buffer_;
    size_t head_ = 0;
};
