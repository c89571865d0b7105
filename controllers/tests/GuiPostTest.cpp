// Answers posted from a worker thread reach their receiver on the GUI thread once, as
// copies of what was posted; nothing reaches a receiver that renewed or went since.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "controllers/GuiPost.h"

namespace {

// The test thread plays the GUI thread; workers post to it.
class GuiQueue {
public:
    void Post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        queued_.push_back(std::move(work));
    }
    // Runs what was posted; how many there were.
    size_t Run() {
        std::deque<std::function<void()>> due;
        {
            std::lock_guard lock(mutex_);
            due.swap(queued_);
        }
        for (auto& work : due) {
            work();
        }
        return due.size();
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> queued_;
};

struct Taken {
    std::string text;
    int code;
    std::thread::id thread;
    bool operator==(const Taken&) const = default;
};

struct Receiver {
    Receiver(GuiQueue& gui, std::vector<Taken>& log)
        : log(log),
          answers(*this, [&gui](std::function<void()> work) { gui.Post(std::move(work)); }) {}

    void Take(const std::string& text, int code) {
        log.push_back({text, code, std::this_thread::get_id()});
    }

    std::vector<Taken>& log;
    GuiPost<Receiver> answers;
};

void PostFromWorker(Receiver& receiver, const char* text) {
    std::thread worker([&] {
        std::string answer = text;
        receiver.answers.Post(&Receiver::Take, answer, 7);
        answer = "overwritten";  // the worker's own value changes (or goes) at once
    });
    worker.join();
}

TEST(GuiPost, AResultPostedFromAWorkerArrivesOnceOnTheGuiThread) {
    GuiQueue gui;
    std::vector<Taken> log;
    Receiver receiver(gui, log);
    PostFromWorker(receiver, "10002");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(gui.Run(), 1u);
    EXPECT_EQ(gui.Run(), 0u);
    EXPECT_EQ(log, (std::vector<Taken>{{"10002", 7, std::this_thread::get_id()}}));
}

TEST(GuiPost, WhatWasPostedBeforeTheReceiverRenewedOrWentIsDropped) {
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<Receiver>&)> between;
    };
    const std::vector<Case> cases = {
        {"renewed", [](std::unique_ptr<Receiver>& r) { r->answers.Renew(); }},
        {"gone", [](std::unique_ptr<Receiver>& r) { r.reset(); }},
    };
    for (const Case& c : cases) {
        GuiQueue gui;
        std::vector<Taken> log;
        auto receiver = std::make_unique<Receiver>(gui, log);
        PostFromWorker(*receiver, "earlier");
        c.between(receiver);
        EXPECT_EQ(gui.Run(), 1u) << c.name;
        EXPECT_TRUE(log.empty()) << c.name;
        // What a receiver that lives on is posted after renewing still reaches it.
        if (receiver) {
            PostFromWorker(*receiver, "later");
            gui.Run();
            ASSERT_EQ(log.size(), 1u) << c.name;
            EXPECT_EQ(log[0].text, "later") << c.name;
        }
    }
}

}  // namespace
