/*
 * Reruns a request after a backoff pause; a shared generation counter lets DropWaiting and the
 * destructor void retries already scheduled.
 */
#include "controllers/RetriedRequest.h"

#include <utility>

RetriedRequest::RetriedRequest(std::function<void()> request, Scheduler later,
                               RetryBackoff::Clock clock)
    : request_(std::move(request)), later_(std::move(later)), backoff_(std::move(clock)) {}

RetriedRequest::~RetriedRequest() {
    DropWaiting();
}

void RetriedRequest::OnAnswer(bool ok) {
    if (ok) {
        backoff_.OnSuccess();
        return;
    }
    // Example: scheduled with due 0, then DropWaiting makes the counter 1, so the retry does
    // nothing.
    later_(backoff_.OnFailure(), [this, generation = generation_, due = *generation_] {
        if (*generation == due) {
            request_();
        }
    });
}

void RetriedRequest::DropWaiting() {
    ++*generation_;
}
