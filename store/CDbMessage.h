#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "store/DbRecords.h"

class CDbConnection;

// The conversation history with every peer (table history_1_3).
class CDbMessage {
public:
    explicit CDbMessage(CDbConnection& connection) : m_connection(&connection) {}
    virtual ~CDbMessage() = default;

    void EnsureTable();
    bool AddSent(const SentMessage& message);
    bool AddReceived(const ReceivedMessage& message);
    // Stores the notes of one fetch in one transaction, each unless a received message
    // with its note id is stored already; `added` gets those it stored, in order. False
    // (nothing stored) when the store could not be written.
    bool StoreReceived(const std::vector<ReceivedMessage>& notes,
                       std::vector<ReceivedMessage>& added);
    // Looks these messages up through a connection of its own, which shares no cached page
    // with the store's: what the store's connection wrote into a file damaged under it
    // still reads back through that connection's cache. True when SQLite finds the file
    // damaged on the way.
    bool FoundDamagedAfresh(const std::vector<ReceivedMessage>& notes,
                            const std::vector<SentMessage>& sent);
    // True when a received message with this note id is stored.
    bool HasId(std::int32_t id);
    // Page `page` (from 1) of the peer's history in ascending time.
    std::vector<HistoryRecord> LoadPage(const std::string& uid, int pageSize, int page);
    int CountPages(const std::string& uid, int pageSize);
    // The newest count rows with the peer, oldest first.
    std::vector<HistoryRecord> LoadLatest(const std::string& uid, int count);
    // Where LoadPage shows the row: its page (from 1) and its place on the page (from 0);
    // page 0 when the peer has no such row.
    HistoryRowPlace LocateRow(const std::string& uid, std::int64_t rowid, int pageSize);
    void RemoveByUid(const std::string& uid);
    void RemoveById(std::int32_t id);

    CDbConnection& Connection() const { return *m_connection; }

private:
    CDbConnection* m_connection;
};
