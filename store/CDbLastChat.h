#pragma once
#include <string>
#include <vector>

#include "store/DbRecords.h"

class CDbConnection;

// The recent conversations, one row per peer (table LastChatTable).
class CDbLastChat {
public:
    explicit CDbLastChat(CDbConnection& connection) : m_connection(&connection) {}
    virtual ~CDbLastChat() = default;

    void EnsureTable();
    bool RemoveByUid(const std::string& uid);
    // Replaces the peer's row with this one.
    bool Add(const LastChatEntry& entry);
    // Appends the stored rows, newest first; returns how many were appended.
    int LoadAll(std::vector<LastChatRecord>& records);

private:
    CDbConnection* m_connection;
};
