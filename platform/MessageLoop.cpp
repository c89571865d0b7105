#include "platform/MessageLoop.h"

MessageLoop::MessageLoop(std::string name) : name_(std::move(name)) {}

MessageLoop::~MessageLoop() {
    Stop();
    if (thread_.joinable()) {
        thread_.detach();
    }
}

bool MessageLoop::Start(Handler handler) {
    std::unique_lock lock(mutex_);
    if (running_) {
        return false;
    }
    // A thread left over from an earlier Quit is finishing its last message.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        std::thread old = std::move(thread_);
        lock.unlock();
        old.join();
        lock.lock();
        if (running_) {
            return false;
        }
    }
    handler_ = std::move(handler);
    wake_ = nullptr;
    running_ = true;
    thread_ = std::thread(&MessageLoop::Run, this);
    loopThread_ = thread_.get_id();
    return true;
}

bool MessageLoop::StartHosted(Handler handler, std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    if (running_) {
        return false;
    }
    handler_ = std::move(handler);
    wake_ = std::move(wake);
    running_ = true;
    loopThread_ = std::this_thread::get_id();
    return true;
}

void MessageLoop::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        cv_.wait(lock, [this] { return !running_ || !queue_.empty(); });
        if (!running_) {
            return;
        }
        const Message message = queue_.front();
        queue_.pop_front();
        Handler handler = handler_;
        lock.unlock();
        handler(message.msg, message.wParam, message.lParam);
        lock.lock();
    }
}

bool MessageLoop::DispatchPending(std::chrono::milliseconds budget) {
    const auto end = budget == std::chrono::milliseconds::max()
                         ? std::chrono::steady_clock::time_point::max()
                         : std::chrono::steady_clock::now() + budget;
    std::unique_lock lock(mutex_);
    loopThread_ = std::this_thread::get_id();
    // Only what was queued when the call began: a handler that posts again is served by
    // the next call, so one call always ends.
    for (size_t count = queue_.size(); count > 0 && running_ && !queue_.empty(); --count) {
        if (std::chrono::steady_clock::now() >= end) {
            break;
        }
        const Message message = queue_.front();
        queue_.pop_front();
        Handler handler = handler_;
        lock.unlock();
        handler(message.msg, message.wParam, message.lParam);
        lock.lock();
    }
    return running_ && !queue_.empty();
}

bool MessageLoop::Post(unsigned msg, uintptr_t wParam, intptr_t lParam) {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        if (!running_) {
            return false;
        }
        queue_.push_back({msg, wParam, lParam});
        wake = wake_;
    }
    cv_.notify_one();
    if (wake) {
        wake();
    }
    return true;
}

void MessageLoop::Quit() {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    cv_.notify_all();
    DropQueued();
}

void MessageLoop::DropQueued() {
    std::deque<Message> dropped;
    Handler onDrop;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(queue_);
        onDrop = onDrop_;
    }
    if (!onDrop) {
        return;
    }
    for (const Message& message : dropped) {
        onDrop(message.msg, message.wParam, message.lParam);
    }
}

void MessageLoop::Stop() {
    Quit();
    std::thread finished;
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) {
            return;
        }
        finished = std::move(thread_);
    }
    finished.join();
}

bool MessageLoop::Running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void MessageLoop::SetDropHandler(Handler onDrop) {
    std::lock_guard lock(mutex_);
    onDrop_ = std::move(onDrop);
}

bool MessageLoop::OnLoopThread() const {
    std::lock_guard lock(mutex_);
    return loopThread_ == std::this_thread::get_id();
}
