/*
 * Drives one easy handle through a private multi handle. Callbacks record the status, the body
 * bytes and signs of progress in the object, and Drive polls libcurl until the caller's condition
 * holds or the transfer ends. AwaitHeaders waits for the final status, and NextChunk hands out
 * slices of buffer_ starting at head_, resuming a paused transfer when too little is held. Every
 * callback that sees traffic refreshes lastProgress_, and Drive treats a quiet spell of idleMs
 * after connecting as a stall.
 */
#include "web/http/HttpTransfer.h"

#include <algorithm>

#include "web/http/CurlLibrary.h"

namespace {
// Body bytes held for the reader before libcurl is paused.
constexpr size_t kHighWater = 64 * 1024;
// Longest single wait inside libcurl, so stalls are noticed promptly.
constexpr long kPollSliceMs = 100;
}  // namespace

HttpTransfer::HttpTransfer(CURL* easy) : easy_(easy), multi_(Curl().multi_init()) {
    Curl().easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
    // The callbacks receive this as their data, so the object must stay at one address, which is
    // why copying is deleted.
    Curl().easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    Curl().easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnBody);
    Curl().easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    Curl().easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &HttpTransfer::OnConnected);
    Curl().easy_setopt(easy_, CURLOPT_PREREQDATA, this);
    Curl().easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::OnProgress);
    Curl().easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    Curl().easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    // A transfer that cannot start is marked as ended with CURLE_FAILED_INIT, so Drive returns at
    // once and every read fails.
    if (multi_ == nullptr || Curl().multi_add_handle(multi_, easy_) != CURLM_OK) {
        finished_ = true;
        result_ = CURLE_FAILED_INIT;
    }
}

HttpTransfer::~HttpTransfer() {
    if (multi_ != nullptr) {
        // The easy handle is only detached here; its owner cleans it up.
        Curl().multi_remove_handle(multi_, easy_);
        Curl().multi_cleanup(multi_);
    }
}

bool HttpTransfer::AwaitHeaders(long idleMs) {
    // Drive also returns true when the transfer ends without headers, hence the second check.
    return Drive([this] { return headersDone_; }, idleMs) && headersDone_;
}

HttpTransfer::Chunk HttpTransfer::NextChunk(size_t max, long idleMs, std::string_view& out) {
    // Drops the slice handed out last time, which is why a view lasts only until the next call.
    DropConsumed();
    if (Available() < max && !finished_) {
        Resume();
        if (!Drive([this, max] { return Available() >= max; }, idleMs)) {
            return Chunk::Failed;
        }
    }
    const bool complete = finished_ && result_ == CURLE_OK;
    // Bytes already held are still handed out after a failed end, and only an empty buffer reports
    // the failure. With a 10-byte body and max 4096, the first call gives those 10 bytes and the
    // next gives End.
    if (Available() >= max || (complete && Available() > 0)) {
        const size_t n = std::min(max, Available());
        out = std::string_view(buffer_.data() + head_, n);
        head_ += n;
        return Chunk::Data;
    }
    return complete ? Chunk::End : Chunk::Failed;
}

bool HttpTransfer::Drive(const std::function<bool()>& ready, long idleMs) {
    // Idle time is counted from the start of this call.
    lastProgress_ = Clock::now();
    const auto idle = std::chrono::milliseconds(idleMs);
    while (!ready() && !finished_) {
        int running = 0;
        if (Curl().multi_perform(multi_, &running) != CURLM_OK) {
            finished_ = true;
            result_ = CURLE_FAILED_INIT;
            break;
        }
        CollectResult();
        if (ready() || finished_) {
            break;
        }
        const auto quiet = Clock::now() - lastProgress_;
        // The stall rule does not apply before the connection is up; the connect time-out set on
        // the handle covers that phase.
        if (connected_ && quiet >= idle) {
            finished_ = true;
            result_ = CURLE_OPERATION_TIMEDOUT;
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(idle - quiet);
        // Waits for at most the idle time left, between 1 and 100 ms: with idleMs 200, 150 ms of
        // quiet gives a 50 ms wait and 30 ms of quiet gives 100.
        const long waitMs = std::clamp<long>(left.count(), 1, kPollSliceMs);
        Curl().multi_poll(multi_, nullptr, 0, static_cast<int>(waitMs), nullptr);
    }
    return true;
}

void HttpTransfer::CollectResult() {
    int queued = 0;
    // Reads every queued message, so none is left for a later pass.
    while (CURLMsg* msg = Curl().multi_info_read(multi_, &queued)) {
        if (msg->msg == CURLMSG_DONE) {
            finished_ = true;
            result_ = msg->data.result;
        }
    }
}

void HttpTransfer::Resume() {
    if (paused_) {
        paused_ = false;
        Curl().easy_pause(easy_, CURLPAUSE_CONT);
    }
}

void HttpTransfer::DropConsumed() {
    // Once everything has been taken the buffer is emptied. Otherwise consumed bytes are erased
    // only after 64 KiB of them, so small reads do not shift the rest each time.
    if (head_ == buffer_.size()) {
        buffer_.clear();
        head_ = 0;
    } else if (head_ >= kHighWater) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
}

size_t HttpTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<HttpTransfer*>(self);
    const size_t n = size * count;
    t->lastProgress_ = Clock::now();
    const std::string_view line(data, n);
    // A blank line ends a header block.
    if (line == "\r\n" || line == "\n") {
        long code = 0;
        Curl().easy_getinfo(t->easy_, CURLINFO_RESPONSE_CODE, &code);
        // Interim 1xx answers are followed by another header block.
        if (code >= 200) {
            t->status_ = code;
            t->headersDone_ = true;
        }
    }
    return n;
}

size_t HttpTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<HttpTransfer*>(self);
    const size_t n = size * count;
    // The check comes before the insert, so the buffer can pass the mark by one delivery. Pausing
    // here makes libcurl keep this data and deliver it again after CURLPAUSE_CONT.
    if (t->Available() >= kHighWater) {
        t->paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    t->lastProgress_ = Clock::now();
    t->buffer_.insert(t->buffer_.end(), data, data + n);
    return n;
}

int HttpTransfer::OnConnected(void* self, char*, char*, int, int) {
    auto* t = static_cast<HttpTransfer*>(self);
    // From this point on, Drive may declare a stall.
    t->connected_ = true;
    t->lastProgress_ = Clock::now();
    return CURL_PREREQFUNC_OK;
}

int HttpTransfer::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
    auto* t = static_cast<HttpTransfer*>(self);
    // Upload progress counts as movement, so a slowly sent POST body is not mistaken for a stall;
    // received bytes are covered by OnBody.
    if (ulnow != t->uploaded_) {
        t->uploaded_ = ulnow;
        t->lastProgress_ = Clock::now();
    }
    return 0;
}
