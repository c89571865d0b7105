#pragma once
// Calls of other threads that run on the GUI thread while their caller waits, as the
// design's synchronous window messages do. Open names the GUI thread (the calling one) and
// how to post to it; a call made on that thread runs at once. Close drops every later call
// and lets a caller that waits go on, so no thread waits on a GUI thread that is shutting
// down. Before the first Open a call runs on its caller's thread.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class SyncGuiCalls {
public:
    using Poster = std::function<void(std::function<void()>)>;

    SyncGuiCalls() = default;
    ~SyncGuiCalls();
    SyncGuiCalls(const SyncGuiCalls&) = delete;
    SyncGuiCalls& operator=(const SyncGuiCalls&) = delete;

    void Open(Poster post);
    void Close();
    void Call(const std::function<void()>& call);

private:
    // One per Open: a posted call runs only while its link is open.
    struct Link {
        std::atomic<bool> closed{false};
    };

    std::mutex mutex_;
    std::shared_ptr<Link> link_;
    Poster post_;
    std::thread::id guiThread_;
};
