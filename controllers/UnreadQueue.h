#pragma once
// Every received message that has not been shown yet, oldest first. One lock, held only
// inside each operation. It lives for the whole process and is emptied at logout and exit.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "controllers/QueuedMessage.h"

// What PeekKind reports about the oldest entry.
inline constexpr int kQueueEmpty = 0;
inline constexpr int kQueueSystem = 1;  // from the system account
inline constexpr int kQueueChat = 2;

class UnreadQueue {
public:
    void PushMessage(const std::string& from, const std::string& body, std::int64_t time, int type);
    bool PopFront(QueuedMessage& message);
    // Removes and gives the oldest entry whose sender equals jid exactly.
    bool TakeFirstFrom(const std::string& jid, QueuedMessage& message);
    // The times of the entries whose sender equals jid exactly, oldest first.
    std::vector<std::int64_t> TimesFrom(const std::string& jid) const;
    // Removes and gives the oldest entry that is not from the system account.
    bool TakeFirstChat(QueuedMessage& message);
    int PeekKind() const;
    void ClearQueue();
    size_t Size() const;

private:
    bool TakeFirst(const std::function<bool(const QueuedMessage&)>& match, QueuedMessage& message);

    mutable std::mutex mutex_;
    std::deque<QueuedMessage> messages_;
};

// Whether an address belongs to the site's system account.
bool IsSystemAccount(const std::string& jid);
