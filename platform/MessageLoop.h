#pragma once
// A thread's queue of work: posted closures run one at a time, in order. Post is refused
// (false) when the loop is not running. The loop runs on its own thread (Start) or is
// driven by a host, such as the GUI thread, that calls DispatchPending when woken
// (StartHosted). A closure owns what it carries: one that is dropped unrun (Quit) frees
// it by being destroyed.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class MessageLoop {
public:
    using Task = std::function<void()>;

    explicit MessageLoop(std::string name);
    ~MessageLoop();
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;

    // Runs the posted closures on a thread of its own until Quit.
    bool Start();
    // Runs them wherever DispatchPending is called; wake is called (from any thread) after
    // each successful Post so the host can schedule DispatchPending.
    bool StartHosted(std::function<void()> wake);
    // Runs the closures queued so far (hosted loops), but stops once budget has passed,
    // so the host can serve its other events between slices; true when closures remain.
    bool DispatchPending(std::chrono::milliseconds budget = std::chrono::milliseconds::max());

    bool Post(Task task);
    // Stops taking work; the thread ends after the closure in hand. Queued closures are
    // destroyed unrun.
    void Quit();
    // Quit and wait for the own thread to end (never call from the loop's own thread).
    void Stop();
    bool Running() const;
    const std::string& Name() const { return name_; }
    bool OnLoopThread() const;

private:
    void Run();
    // Takes the front closure; the lock is given up while it runs.
    void RunFront(std::unique_lock<std::mutex>& lock);

    std::string name_;
    std::function<void()> wake_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Task> queue_;
    bool running_ = false;
    std::thread thread_;
    std::thread::id loopThread_;
};
