#pragma once
// A site request that is started again after it failed, after RetryBackoff's growing
// pause. A retry that waits is dropped by DropWaiting (a login or logout since) and when
// this object goes. GUI thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "web/RetryBackoff.h"

class RetriedRequest {
public:
    // Runs work on the GUI thread after ms milliseconds.
    using Scheduler = std::function<void(std::uint32_t ms, std::function<void()> work)>;

    RetriedRequest(std::function<void()> request, Scheduler later, RetryBackoff::Clock clock);
    ~RetriedRequest();
    RetriedRequest(const RetriedRequest&) = delete;
    RetriedRequest& operator=(const RetriedRequest&) = delete;

    void Start() { request_(); }
    // The request's answer: after a failure it is started again once the pause is over.
    void OnAnswer(bool ok);
    void DropWaiting();

private:
    std::function<void()> request_;
    Scheduler later_;
    RetryBackoff backoff_;
    // Bumped by DropWaiting and the destructor; a retry of an older value does nothing.
    std::shared_ptr<std::uint64_t> generation_ = std::make_shared<std::uint64_t>(0);
};
