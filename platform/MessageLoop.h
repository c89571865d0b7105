#pragma once
// A thread message queue: a named FIFO of (message, wParam, lParam) served by one
// handler. Post is refused (false) when the loop is not running. The loop runs on its
// own thread (Start) or is driven by a host, such as the GUI thread, that calls
// DispatchPending when Wake is signalled (SetWakeHook).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class MessageLoop {
public:
    using Handler = std::function<void(unsigned msg, uintptr_t wParam, intptr_t lParam)>;

    explicit MessageLoop(std::string name);
    ~MessageLoop();
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;

    // Runs the handler on a thread of its own until Quit.
    bool Start(Handler handler);
    // Runs the handler wherever DispatchPending is called; wake is called (from any
    // thread) after each successful Post so the host can schedule DispatchPending.
    bool StartHosted(Handler handler, std::function<void()> wake);
    // Handles the messages queued so far (hosted loops), but stops once budget has passed,
    // so the host can serve its other events between slices; true when messages remain.
    bool DispatchPending(std::chrono::milliseconds budget = std::chrono::milliseconds::max());

    bool Post(unsigned msg, uintptr_t wParam = 0, intptr_t lParam = 0);
    // Stops taking messages; the thread ends after the message in hand. Queued messages
    // are dropped (onDrop, when set, is called for each so heap payloads can be freed).
    void Quit();
    // Quit and wait for the own thread to end (never call from the loop's own thread).
    void Stop();
    bool Running() const;
    void SetDropHandler(Handler onDrop);
    const std::string& Name() const { return name_; }
    bool OnLoopThread() const;

private:
    struct Message {
        unsigned msg;
        uintptr_t wParam;
        intptr_t lParam;
    };
    void Run();
    void DropQueued();

    std::string name_;
    Handler handler_;
    Handler onDrop_;
    std::function<void()> wake_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Message> queue_;
    bool running_ = false;
    std::thread thread_;
    std::thread::id loopThread_;
};
