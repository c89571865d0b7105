#pragma once
// How answers that arrive on worker threads reach an object that lives on the GUI thread.
// A post copies the arguments there and then, and queues the receiver's handler with the
// copies on the GUI thread, where it runs once, unless by then the receiver has gone or
// has renewed the adaptor (a later login or logout: what was asked for before is no
// longer wanted).
//
// Threads: Post and Bind from any thread; Renew, the destructor and the queued calls on
// the GUI thread. The receiver owns the adaptor and cancels the sinks that lead to it
// first, so no worker is posting while it goes.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

template <class Receiver>
class GuiPost {
public:
    // Queues work on the GUI thread; callable from any thread.
    using Poster = std::function<void(std::function<void()>)>;

    GuiPost(Receiver& receiver, Poster poster) : receiver_(receiver), poster_(std::move(poster)) {}
    ~GuiPost() { Renew(); }
    GuiPost(const GuiPost&) = delete;
    GuiPost& operator=(const GuiPost&) = delete;

    // Drops every call posted or bound before.
    void Renew() { ++state_->generation; }

    template <class... Params, class... Args>
    void Post(void (Receiver::*handler)(Params...), Args&&... args) const {
        poster_(Bind([receiver = &receiver_, handler,
                      ... copies = std::decay_t<Args>(std::forward<Args>(args))] {
            (receiver->*handler)(copies...);
        }));
    }

    // The work, made to do nothing once the receiver has gone or renewed.
    std::function<void()> Bind(std::function<void()> work) const {
        return [state = state_, generation = state_->generation.load(), work = std::move(work)] {
            if (state->generation == generation) {
                work();
            }
        };
    }

private:
    struct State {
        std::atomic<std::uint64_t> generation{0};
    };

    Receiver& receiver_;
    const Poster poster_;
    const std::shared_ptr<State> state_ = std::make_shared<State>();
};
