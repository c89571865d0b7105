#include "platform/MessageLoop.h"

MessageLoop::MessageLoop(std::string name) : name_(std::move(name)) {}

MessageLoop::~MessageLoop() {
    Stop();
    if (thread_.joinable()) {
        thread_.detach();
    }
}

bool MessageLoop::Start() {
    std::unique_lock lock(mutex_);
    if (running_) {
        return false;
    }
    // A thread left over from an earlier Quit is finishing its last closure.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        std::thread old = std::move(thread_);
        lock.unlock();
        old.join();
        lock.lock();
        if (running_) {
            return false;
        }
    }
    wake_ = nullptr;
    running_ = true;
    thread_ = std::thread(&MessageLoop::Run, this);
    loopThread_ = thread_.get_id();
    return true;
}

bool MessageLoop::StartHosted(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    if (running_) {
        return false;
    }
    wake_ = std::move(wake);
    running_ = true;
    loopThread_ = std::this_thread::get_id();
    return true;
}

void MessageLoop::RunFront(std::unique_lock<std::mutex>& lock) {
    Task task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    task();
    // What the closure carried is freed before the next one runs, outside the lock.
    task = nullptr;
    lock.lock();
}

void MessageLoop::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        cv_.wait(lock, [this] { return !running_ || !queue_.empty(); });
        if (!running_) {
            return;
        }
        RunFront(lock);
    }
}

bool MessageLoop::DispatchPending(std::chrono::milliseconds budget) {
    const auto end = budget == std::chrono::milliseconds::max()
                         ? std::chrono::steady_clock::time_point::max()
                         : std::chrono::steady_clock::now() + budget;
    std::unique_lock lock(mutex_);
    loopThread_ = std::this_thread::get_id();
    // Only what was queued when the call began: a closure that posts again is served by
    // the next call, so one call always ends.
    for (size_t count = queue_.size(); count > 0 && running_ && !queue_.empty(); --count) {
        if (std::chrono::steady_clock::now() >= end) {
            break;
        }
        RunFront(lock);
    }
    return running_ && !queue_.empty();
}

bool MessageLoop::Post(Task task) {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        if (!running_) {
            return false;
        }
        queue_.push_back(std::move(task));
        wake = wake_;
    }
    cv_.notify_one();
    if (wake) {
        wake();
    }
    return true;
}

void MessageLoop::Quit() {
    std::deque<Task> dropped;
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        dropped.swap(queue_);
    }
    cv_.notify_all();
    // Destroyed here, outside the lock: a closure's captures may post or quit in turn.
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

bool MessageLoop::OnLoopThread() const {
    std::lock_guard lock(mutex_);
    return loopThread_ == std::this_thread::get_id();
}
