#pragma once
// The client's copy of the member's block list: addresses of members whose messages are
// not shown and to whom the member may not write. The site owns the list; the counters
// poll replaces the copy, the chat window's block command adds to it between polls.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CBlockUsersManage {
public:
    CBlockUsersManage() = default;
    virtual ~CBlockUsersManage() = default;
    CBlockUsersManage(const CBlockUsersManage&) = delete;
    CBlockUsersManage& operator=(const CBlockUsersManage&) = delete;

    // Exact comparison: letter case counts.
    bool IsBlocked(std::string_view jid) const;
    // Appends without looking for an equal entry; always true.
    bool AddBlocked(std::string_view jid);
    // Replaces the list with the jids of the comma-separated user ids; an empty text
    // leaves it empty. The lock is taken once per piece, so a reader may see a partly
    // rebuilt list.
    void RebuildBlockList(std::string_view userIds);
    void ClearBlockList();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> jids_;
};
