#include "controllers/UnreadQueue.h"

#include <algorithm>

#include "common/Hosts.h"
#include "common/Jid.h"

void UnreadQueue::PushMessage(const std::string& from, const std::string& body, std::int64_t time,
                              int type) {
    std::lock_guard lock(mutex_);
    messages_.push_back(QueuedMessage{time, type, from, body});
}

bool UnreadQueue::PopFront(QueuedMessage& message) {
    std::lock_guard lock(mutex_);
    if (messages_.empty()) {
        return false;
    }
    message = std::move(messages_.front());
    messages_.pop_front();
    return true;
}

bool UnreadQueue::TakeFirstFrom(const std::string& jid, QueuedMessage& message) {
    return TakeFirst([&](const QueuedMessage& entry) { return entry.from == jid; }, message);
}

bool UnreadQueue::TakeFirstChat(QueuedMessage& message) {
    return TakeFirst([](const QueuedMessage& entry) { return !IsSystemAccount(entry.from); },
                     message);
}

bool UnreadQueue::TakeFirst(const std::function<bool(const QueuedMessage&)>& match,
                            QueuedMessage& message) {
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(messages_.begin(), messages_.end(), match);
    if (found == messages_.end()) {
        return false;
    }
    message = std::move(*found);
    messages_.erase(found);
    return true;
}

std::vector<std::int64_t> UnreadQueue::TimesFrom(const std::string& jid) const {
    std::lock_guard lock(mutex_);
    std::vector<std::int64_t> times;
    for (const QueuedMessage& entry : messages_) {
        if (entry.from == jid) {
            times.push_back(entry.time);
        }
    }
    return times;
}

int UnreadQueue::PeekKind() const {
    std::lock_guard lock(mutex_);
    if (messages_.empty()) {
        return kQueueEmpty;
    }
    return IsSystemAccount(messages_.front().from) ? kQueueSystem : kQueueChat;
}

void UnreadQueue::ClearQueue() {
    std::lock_guard lock(mutex_);
    messages_.clear();
}

size_t UnreadQueue::Size() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
}

bool IsSystemAccount(const std::string& jid) {
    return UserPart(jid) == SYSTEM_MEMBER_ID;
}
