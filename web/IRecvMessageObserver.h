#pragma once
#include <cstdint>
#include <string>

// Results of a mail fetch, called on the fetch's worker thread: one OnRecvMessage per
// message of another member, then one OnRecvFinished (0, a negative code or the server's
// err_code).
class IRecvMessageObserver {
public:
    virtual ~IRecvMessageObserver() = default;
    virtual void OnRecvMessage(const std::string& senderUid, const std::string& body,
                               int64_t sentTime, int64_t noteId) = 0;
    virtual void OnRecvFinished(int code) = 0;
};
