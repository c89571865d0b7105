/*
 * Runs calls on the GUI thread and blocks the caller until they finish or Close comes. Each Open
 * makes a fresh link that posted calls hold, so Close only has to set its flag.
 */
#include "controllers/SyncGuiCalls.h"

#include <chrono>
#include <future>

namespace {

// How soon a waiting caller notices Close.
constexpr auto kClosePoll = std::chrono::milliseconds(20);

}  // namespace

SyncGuiCalls::~SyncGuiCalls() {
    Close();
}

void SyncGuiCalls::Open(Poster post) {
    std::lock_guard lock(mutex_);
    link_ = std::make_shared<Link>();
    post_ = std::move(post);
    guiThread_ = std::this_thread::get_id();
}

void SyncGuiCalls::Close() {
    std::lock_guard lock(mutex_);
    // Close before any Open still makes a closed link, so later calls are dropped rather than run
    // on their caller.
    if (!link_) {
        link_ = std::make_shared<Link>();
    }
    link_->closed = true;
    post_ = nullptr;
}

void SyncGuiCalls::Call(const std::function<void()>& call) {
    std::shared_ptr<Link> link;
    Poster post;
    std::thread::id guiThread;
    {
        // Copied under the lock and used outside it, so a call never runs while mutex_ is held.
        std::lock_guard lock(mutex_);
        link = link_;
        post = post_;
        guiThread = guiThread_;
    }
    if (!link) {
        call();
        return;
    }
    if (link->closed) {
        return;
    }
    if (std::this_thread::get_id() == guiThread) {
        call();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // A call the poster drops unrun breaks the promise, which ends the wait as well.
    post([link, call, done] {
        if (!link->closed) {
            call();
        }
        done->set_value();
    });
    // Close does not fulfil the promise, so the wait checks the flag every 20 ms.
    while (finished.wait_for(kClosePoll) != std::future_status::ready) {
        if (link->closed) {
            return;
        }
    }
}
