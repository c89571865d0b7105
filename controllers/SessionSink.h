#pragma once
// The sink through which one session's requests reach their observer: Renew (at each login
// and logout) cancels it and makes a fresh one, so the requests started before reach
// nobody; it is cancelled when it goes. Declare it after what the observer's worker-side
// calls use (its GuiPost), so it goes first. GUI thread.
#include "web/ObserverSink.h"

template <class Observer>
class SessionSink {
public:
    explicit SessionSink(Observer* observer)
        : observer_(observer), sink_(ObserverSink<Observer>::Make(observer)) {}
    ~SessionSink() { sink_->Cancel(); }
    SessionSink(const SessionSink&) = delete;
    SessionSink& operator=(const SessionSink&) = delete;

    void Renew() {
        sink_->Cancel();
        sink_ = ObserverSink<Observer>::Make(observer_);
    }
    const ObserverSinkPtr<Observer>& Get() const { return sink_; }

private:
    Observer* const observer_;
    ObserverSinkPtr<Observer> sink_;
};
