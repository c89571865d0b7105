/*
 * Holds at most one open-chat request under mutex_. PostOrKeep and Serve call the poster while the
 * lock is held, and keep or clear memberId_ by its result. Set stores without posting, and Take
 * hands the id over and clears it.
 */
#include "controllers/PendingOpenChat.h"

void PendingOpenChat::Set(const std::string& memberId) {
    std::lock_guard lock(mutex_);
    memberId_ = memberId;
    flag_ = true;
}

void PendingOpenChat::PostOrKeep(const std::string& memberId, const Post& post) {
    std::lock_guard lock(mutex_);
    if (!post(memberId)) {
        memberId_ = memberId;
        flag_ = true;
    }
}

void PendingOpenChat::Serve(const Post& post) {
    std::lock_guard lock(mutex_);
    // The request clears only when the post succeeds.
    if (flag_ && post(memberId_)) {
        flag_ = false;
        memberId_.clear();
    }
}

bool PendingOpenChat::Take(std::string& memberId) {
    std::lock_guard lock(mutex_);
    if (!flag_) {
        return false;
    }
    memberId = std::move(memberId_);
    memberId_.clear();
    flag_ = false;
    return true;
}

bool PendingOpenChat::Pending() const {
    std::lock_guard lock(mutex_);
    return flag_;
}
