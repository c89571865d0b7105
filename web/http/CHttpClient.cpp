/*
 * Runs each request through a per-connection Impl that owns the libcurl easy handle, its header
 * lists and the current HttpTransfer. Connect builds the Impl. Send assembles the headers, asks
 * Impl::Open for a fresh transfer and waits for its headers. The reads pull the body through
 * ReadChunks, which turns NextChunk results into Complete, Declined or Failed. Every read checks
 * for status 200 first, which also guarantees that an Impl and a transfer exist before ReadChunks
 * dereferences them. Close, or the next Connect, destroys the Impl and any transfer in hand.
 */
#include "web/http/CHttpClient.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/DebugOutput.h"
#include "platform/HostMap.h"
#include "web/http/CurlLibrary.h"
#include "web/http/HttpTransfer.h"

namespace {
constexpr size_t kReadChunk = 4096;
// ReadToString keeps one byte of each chunk for a terminator, as callers expect.
constexpr size_t kStringChunk = 4095;

// A failed append keeps the list as it was, so only that line is dropped and the list is not lost.
curl_slist* Append(curl_slist* list, const char* line) {
    curl_slist* grown = Curl().slist_append(list, line);
    return grown != nullptr ? grown : list;
}
}  // namespace

// One connection: the easy handle with the session-wide settings, and the request in hand.
class CHttpClient::Impl {
public:
    Impl(std::string_view host, int port, const HttpClientOptions& options)
        : base_("http://" + std::string(host) + ":" + std::to_string(port)) {
        // On failure easy_ stays null, Valid reports false and Connect discards this Impl.
        if (!LoadCurl() || (easy_ = Curl().easy_init()) == nullptr) {
            return;
        }
        // Each host-map entry becomes a connect-to line, so the connection goes where the map says
        // while the URL keeps the real name.
        for (const std::string& entry : HostMap::Instance().CurlConnectTo()) {
            connectTo_ = Append(connectTo_, entry.c_str());
        }
        Curl().easy_setopt(easy_, CURLOPT_CONNECT_TO, connectTo_);
        Curl().easy_setopt(easy_, CURLOPT_USERAGENT, kUserAgent);
        Curl().easy_setopt(easy_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
        Curl().easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http");
        // Keeps libcurl from using signals for its time-outs, which matters with several threads.
        Curl().easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        Curl().easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
        Curl().easy_setopt(easy_, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    }

    ~Impl() {
        // The transfer goes first: its destructor detaches easy_ from its multi handle, which
        // needs the handle still alive.
        transfer_.reset();
        if (easy_ == nullptr) {
            return;  // nothing was made: the library may not even be there
        }
        Curl().easy_cleanup(easy_);
        Curl().slist_free_all(headers_);
        Curl().slist_free_all(connectTo_);
    }

    bool Valid() const { return easy_ != nullptr; }

    // Replaces any request in hand by a new one with these headers and body.
    HttpTransfer& Open(bool post, const char* path, curl_slist* headers, std::string_view body) {
        // The old transfer ends before its header list is freed, because the easy handle still
        // refers to that list.
        transfer_.reset();
        Curl().slist_free_all(headers_);
        headers_ = headers;
        // body_ lives in the Impl because CURLOPT_POSTFIELDS points at the data without copying
        // it, so the data must outlive the transfer.
        body_.assign(body);
        const std::string url = base_ + (path[0] == '/' ? "" : "/") + path;
        Curl().easy_setopt(easy_, CURLOPT_URL, url.c_str());
        Curl().easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        if (post) {
            Curl().easy_setopt(easy_, CURLOPT_POST, 1L);
            Curl().easy_setopt(easy_, CURLOPT_POSTFIELDS, body_.data());
            Curl().easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body_.size()));
        } else {
            // Switches the handle back to GET after an earlier POST on the same connection.
            Curl().easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        }
        // The new transfer installs its callbacks on easy_ and joins it to a multi handle of its
        // own.
        transfer_ = std::make_unique<HttpTransfer>(easy_);
        return *transfer_;
    }

    HttpTransfer* Transfer() const { return transfer_.get(); }

    // Paths and bodies may carry signed or secret values, so only the server is named.
    void ReportFailure(const char* what) const {
        // With no transfer in hand, the message reports CURLE_FAILED_INIT.
        const CURLcode result = transfer_ ? transfer_->Result() : CURLE_FAILED_INIT;
        DebugOutput(std::string("http: ") + what + " " + base_ + ": " +
                    Curl().easy_strerror(result));
    }

private:
    std::string base_;
    CURL* easy_ = nullptr;
    curl_slist* connectTo_ = nullptr;
    curl_slist* headers_ = nullptr;
    std::string body_;
    std::unique_ptr<HttpTransfer> transfer_;
};

CHttpClient::CHttpClient(HttpClientOptions options) : options_(options) {}

CHttpClient::~CHttpClient() = default;

bool CHttpClient::Connect(std::string_view host, int port) {
    Close();
    // Only a non-empty host and ports 1 to 65535 are accepted. Close has already run, so a
    // rejected call leaves no connection.
    if (host.empty() || port <= 0 || port > 65535) {
        return false;
    }
    impl_ = std::make_unique<Impl>(host, port, options_);
    if (!impl_->Valid()) {
        impl_.reset();
        return false;
    }
    return true;
}

bool CHttpClient::SendGet(const char* path) {
    return Send(Method::Get, path, {});
}

bool CHttpClient::SendPost(const char* path) {
    return Send(Method::Post, path, {});
}

bool CHttpClient::SendRestPost(std::string_view formBody) {
    return Send(Method::RestPost, kRestPath, formBody);
}

bool CHttpClient::Send(Method method, const char* path, std::string_view body) {
    // This check comes before the header list is built, so an early return has nothing to free.
    if (!impl_ || path == nullptr) {
        return false;
    }
    // libcurl adds "Accept: */*" and, for a POST, a form Content-Type of its own; an
    // empty header line removes them where they are not ours to send.
    curl_slist* headers = Append(nullptr, "Expect:");
    const bool post = method != Method::Get;
    headers = Append(headers, post && options_.postSendsAccept ? "Accept: */*" : "Accept:");
    if (post && options_.postForcesReload) {
        headers = Append(headers, "Pragma: no-cache");
    }
    headers = Append(headers, method == Method::RestPost
                                  ? "Content-Type: application/x-www-form-urlencoded"
                                  : "Content-Type:");
    // Open takes ownership of the header list, and the Impl frees it on the next Open or on
    // destruction. The per-read time-out serves as the idle limit while waiting.
    if (!impl_->Open(post, path, headers, body).AwaitHeaders(timeoutMs_)) {
        impl_->ReportFailure("request to");
        return false;
    }
    return true;
}

int CHttpClient::GetStatusCode() const {
    const HttpTransfer* transfer = impl_ ? impl_->Transfer() : nullptr;
    // Gives 0 until the final headers are in, so an unsent request or an interim 1xx answer reads
    // as 0.
    if (transfer == nullptr || !transfer->HeadersDone()) {
        return 0;
    }
    return static_cast<int>(transfer->StatusCode());
}

CHttpClient::ReadEnd CHttpClient::ReadChunks(size_t chunkSize,
                                             const std::function<bool(std::string_view)>& take) {
    // Callers have already seen status 200, so impl_ and its transfer exist.
    HttpTransfer& transfer = *impl_->Transfer();
    for (;;) {
        std::string_view chunk;
        switch (transfer.NextChunk(chunkSize, timeoutMs_, chunk)) {
            case HttpTransfer::Chunk::End:
                return ReadEnd::Complete;
            case HttpTransfer::Chunk::Failed:
                impl_->ReportFailure("body from");
                return ReadEnd::Failed;
            case HttpTransfer::Chunk::Data:
                // A refused chunk is dropped, and the rest of the body stays unread.
                if (!take(chunk)) {
                    return ReadEnd::Declined;
                }
        }
    }
}

size_t CHttpClient::ReadToBuffer(char* buffer, size_t capacity) {
    if (GetStatusCode() != 200 || buffer == nullptr) {
        return 0;
    }
    size_t copied = 0;
    const ReadEnd end = ReadChunks(kReadChunk, [&](std::string_view chunk) {
        // copied never exceeds capacity, so the subtraction cannot wrap. A chunk that does not fit
        // ends the read with the bytes copied so far. With the 100-byte buffer, a 60-byte body
        // arrives as one last chunk and is copied, but a 150-byte body also comes as one chunk and
        // gives 0.
        if (chunk.size() > capacity - copied) {
            return false;
        }
        std::memcpy(buffer + copied, chunk.data(), chunk.size());
        copied += chunk.size();
        return true;
    });
    // A body cut short by a broken connection is not passed off as the whole answer.
    return end == ReadEnd::Failed ? 0 : copied;
}

size_t CHttpClient::ReadToString(std::string& out) {
    if (GetStatusCode() != 200) {
        return 0;
    }
    const size_t before = out.size();
    size_t total = 0;
    const ReadEnd end = ReadChunks(kStringChunk, [&](std::string_view chunk) {
        // total counts every byte, including those past a NUL: a chunk "ab\0cd" appends "ab" and
        // adds 5.
        total += chunk.size();
        out.append(chunk.substr(0, chunk.find('\0')));
        return true;
    });
    if (end == ReadEnd::Failed) {
        // Cuts the string back to its length before this call, dropping whatever this read
        // appended.
        out.resize(before);
        return 0;
    }
    return total;
}

bool CHttpClient::DownloadToFile(const std::string& path, size_t& written, unsigned mode) {
    written = 0;
    if (GetStatusCode() != 200) {
        return false;
    }
    // mode applies only when the file is created. An existing file is truncated and keeps its
    // permissions, and O_CLOEXEC keeps the descriptor out of programs started by exec.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    std::FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        // fdopen failed, so the descriptor is still this function's to close.
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    const ReadEnd end = ReadChunks(kReadChunk, [&](std::string_view chunk) {
        // A short write declines the chunk, so the download ends as not complete.
        if (std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size()) {
            return false;
        }
        written += chunk.size();
        return true;
    });
    // fclose flushes the stdio buffer, so a write error may show up only here.
    const bool closed = std::fclose(file) == 0;
    return end == ReadEnd::Complete && closed;
}

size_t CHttpClient::ReadToFile(const std::string& path) {
    size_t written = 0;
    // written is passed on only on success, so a partial file reports 0.
    return DownloadToFile(path, written, 0600) ? written : 0;
}

void CHttpClient::Close() {
    impl_.reset();
}
