#pragma once
// The open-chat request that waits for the message-processing loop: set from the command
// line at start-up or by the command pipe while no loop runs, served after login. Posting
// and keeping happen under one lock, so a request that races with the loop's start is
// either posted to it or kept and then served — never lost.
#include <functional>
#include <mutex>
#include <string>

class PendingOpenChat {
public:
    // Hands the member id to the running loop; false when no loop runs.
    using Post = std::function<bool(const std::string& memberId)>;

    void Set(const std::string& memberId);
    // Posts the id, or keeps it as the pending request when post fails.
    void PostOrKeep(const std::string& memberId, const Post& post);
    // Posts the pending request, if any, and forgets it once posted.
    void Serve(const Post& post);
    bool Take(std::string& memberId);
    bool Pending() const;

private:
    mutable std::mutex mutex_;
    bool flag_ = false;
    std::string memberId_;
};
