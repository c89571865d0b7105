/*
 * Holds the block list as a vector of jid texts behind one mutex. IsBlocked, AddBlocked and
 * ClearBlockList each lock on their own, and RebuildBlockList is built from ClearBlockList and
 * AddBlocked without one lock held over the whole rebuild.
 */
#include "web/CBlockUsersManage.h"

#include <algorithm>

#include "common/Jid.h"

bool CBlockUsersManage::IsBlocked(std::string_view jid) const {
    std::lock_guard lock(mutex_);
    return std::find(jids_.begin(), jids_.end(), jid) != jids_.end();
}

bool CBlockUsersManage::AddBlocked(std::string_view jid) {
    std::lock_guard lock(mutex_);
    jids_.emplace_back(jid);
    return true;
}

void CBlockUsersManage::RebuildBlockList(std::string_view userIds) {
    ClearBlockList();
    if (userIds.empty()) {
        return;
    }
    size_t start = 0;
    while (true) {
        const size_t comma = userIds.find(',', start);
        // At the last piece comma is npos, so comma - start is huge and substr takes the rest:
        // "12,34" gives "12", then "34" and the loop returns.
        AddBlocked(MakeJid(userIds.substr(start, comma - start)));
        if (comma == std::string_view::npos) {
            return;
        }
        start = comma + 1;
    }
}

void CBlockUsersManage::ClearBlockList() {
    std::lock_guard lock(mutex_);
    jids_.clear();
}
