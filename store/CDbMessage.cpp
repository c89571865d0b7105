/*
 * Keeps the conversation history in history_1_3: sent and received messages are added singly, a
 * fetch's notes go in one transaction that skips note ids already stored, and a peer's history is
 * read in Date order with rowid breaking ties, so LoadPage, CountPages, LocateRow and LoadLatest
 * all agree on one order. Every operation runs on the shared connection through RunOnStore, which
 * turns errors into false and retries after a busy, damaged or read-only store; FoundDamagedAfresh
 * alone opens a connection of its own on the store's file.
 */
#include "store/CDbMessage.h"

#include <sqlite3.h>

#include "common/TextConv.h"
#include "store/DbOperation.h"
#include "store/HistorySchema.h"
#include "store/Sqlite3xCommand.h"
#include "store/Sqlite3xLock.h"
#include "store/Sqlite3xReader.h"

using sqlite3x::sqlite3_command;
using sqlite3x::sqlite3_connection;
using sqlite3x::sqlite3_reader;

void CDbMessage::EnsureTable() {
    EnsureTableExists(*m_connection,
                      u"select count(*) from sqlite_master where name='history_1_3';",
                      AnsiToWide(kCreateHistoryTable));
}

// A sent row gets IsSendto 1 and no id; only received rows carry the server's note id.
bool CDbMessage::AddSent(const SentMessage& message) {
    return RunOnStore(*m_connection, [&](sqlite3_connection& db) {
        sqlite3_command command(
            db, u"INSERT INTO history_1_3 (Date, IsSendto, uid, body) VALUES (?,?,?,?);");
        command.bind(1, message.Date);
        command.bind(2, 1);
        command.bind(3, AnsiToWide(message.uid));
        command.bind(4, AnsiToWide(message.body));
        command.executenonquery();
        return true;
    });
}

// The note id goes into id, where HasId and StoreReceived later look a received message up.
bool CDbMessage::AddReceived(const ReceivedMessage& message) {
    return RunOnStore(*m_connection, [&](sqlite3_connection& db) {
        sqlite3_command command(
            db, u"INSERT INTO history_1_3 (id, Date, IsSendto, uid, body) VALUES (?,?,?,?,?);");
        command.bind(1, message.id);
        command.bind(2, message.Date);
        command.bind(3, 0);
        command.bind(4, AnsiToWide(message.uid));
        command.bind(5, AnsiToWide(message.body));
        command.executenonquery();
        return true;
    });
}

bool CDbMessage::StoreReceived(const std::vector<ReceivedMessage>& notes,
                               std::vector<ReceivedMessage>& added) {
    return RunOnStore(*m_connection, [&](sqlite3_connection& db) {
        // Cleared first so that a run repeated by RunOnStore reports only what the last run
        // stored.
        added.clear();
        // No other thread's statement may fall into the transaction.
        sqlite3x::connection_lock oneStep(db.db());
        // IMMEDIATE takes the write lock before any insert, so a busy store fails here and
        // RunOnStore retries the whole batch from the start.
        db.executenonquery("BEGIN IMMEDIATE;");
        try {
            // The id is bound twice, as value and as the NOT EXISTS key. Inserts inside the
            // transaction see the earlier ones, so for notes 7, 8, 7 with 8 already stored only
            // the first 7 is added.
            sqlite3_command insert(db,
                                   u"INSERT INTO history_1_3 (id, Date, IsSendto, uid, body) "
                                   u"SELECT ?,?,0,?,? WHERE NOT EXISTS "
                                   u"(SELECT 1 FROM history_1_3 WHERE id=?);");
            for (const ReceivedMessage& note : notes) {
                insert.bind(1, note.id);
                insert.bind(2, note.Date);
                insert.bind(3, AnsiToWide(note.uid));
                insert.bind(4, AnsiToWide(note.body));
                insert.bind(5, note.id);
                insert.executenonquery();
                // sqlite3_changes counts the rows of the last insert: 0 means the note was skipped
                // as a duplicate.
                if (sqlite3_changes(db.db()) > 0) {
                    added.push_back(note);
                }
            }
            db.executenonquery("COMMIT;");
        } catch (...) {
            added.clear();
            sqlite3_exec(db.db(), "ROLLBACK;", nullptr, nullptr, nullptr);
            throw;
        }
        // Keeps the write-ahead log from growing with every fetch; a reader that holds it
        // only makes this one pass shorter.
        sqlite3_wal_checkpoint_v2(db.db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return true;
    });
}

bool CDbMessage::FoundDamagedAfresh(const std::vector<ReceivedMessage>& notes,
                                    const std::vector<SentMessage>& sent) {
    // An empty path means no file was opened, so there is nothing to look up.
    const std::u16string file = m_connection->Path();
    if (file.empty()) {
        return false;
    }
    try {
        sqlite3_connection db;
        db.open(file);
        // Reads the schema first, so a file SQLite cannot take as a database fails here.
        db.executeint("SELECT count(*) FROM sqlite_master;");
        sqlite3_command note(db, std::string("SELECT 1 FROM history_1_3 WHERE id=? LIMIT 1"));
        for (const ReceivedMessage& message : notes) {
            note.bind(1, message.id);
            // Whether a row is found does not matter; only an error on the way does.
            note.executereader().read();
        }
        sqlite3_command own(db, u"SELECT 1 FROM history_1_3 WHERE uid=? AND Date=? LIMIT 1");
        for (const SentMessage& message : sent) {
            own.bind(1, AnsiToWide(message.uid));
            own.bind(2, message.Date);
            own.executereader().read();
        }
    } catch (const sqlite3x::database_error& error) {
        DebugOutput(std::string("message store: looked up afresh: ") + error.what());
        // Only SQLite's own errors can tell damage; any other failure is logged and gives false.
        return IsDamagedStoreError(error);
    } catch (const std::exception& error) {
        DebugOutput(std::string("message store: looked up afresh: ") + error.what());
    }
    return false;
}

bool CDbMessage::HasId(std::int32_t id) {
    return RunOnStore(*m_connection, [&](sqlite3_connection& db) {
        sqlite3_command command(db, std::string("SELECT id FROM history_1_3 WHERE id=? LIMIT 1"));
        command.bind(1, id);
        // True only when a row with the id is found; a closed store or a failed lookup also gives
        // false.
        return command.executereader().read();
    });
}

namespace {

// The rows of a statement selecting kHistoryRecordColumns.
std::vector<HistoryRecord> ReadRows(sqlite3_command& command) {
    std::vector<HistoryRecord> rows;
    sqlite3_reader reader = command.executereader();
    while (reader.read()) {
        rows.push_back(ReadHistoryRecord(reader));
    }
    return rows;
}

}  // namespace

std::vector<HistoryRecord> CDbMessage::LoadPage(const std::string& uid, int pageSize, int page) {
    std::vector<HistoryRecord> rows;
    RunOnStore(*m_connection, [&](sqlite3_connection& db) {
        sqlite3_command command(db, "SELECT " + std::string(kHistoryRecordColumns) +
                                        " FROM history_1_3 WHERE uid=? ORDER BY Date ASC, rowid ASC"
                                        " Limit ? offset ?");
        command.bind(1, AnsiToWide(uid));
        command.bind(2, pageSize);
        // The offset is worked in 64 bits: page size 20, page 3 skips 40 rows and gives rows 41 to
        // 60.
        command.bind(3, static_cast<std::int64_t>(pageSize) * (page - 1));
        rows = ReadRows(command);
        return true;
    });
    return rows;
}

std::vector<HistoryRecord> CDbMessage::LoadLatest(const std::string& uid, int count) {
    std::vector<HistoryRecord> rows;
    RunOnStore(*m_connection, [&](sqlite3_connection& db) {
        // The inner select picks the newest count rowids; the outer one returns them oldest first.
        // With Dates 1 to 5 and count 3 it gives 3, 4, 5.
        sqlite3_command command(
            db, "SELECT " + std::string(kHistoryRecordColumns) +
                    " FROM history_1_3 WHERE rowid IN (SELECT rowid FROM history_1_3 WHERE uid=?"
                    " ORDER BY Date DESC, rowid DESC LIMIT ?) ORDER BY Date ASC, rowid ASC");
        command.bind(1, AnsiToWide(uid));
        command.bind(2, count);
        rows = ReadRows(command);
        return true;
    });
    return rows;
}

int CDbMessage::CountPages(const std::string& uid, int pageSize) {
    int pages = 0;
    RunOnStore(*m_connection, [&](sqlite3_connection& db) {
        sqlite3_command command(db, std::string("SELECT count(*) FROM history_1_3 WHERE uid=?"));
        command.bind(1, AnsiToWide(uid));
        sqlite3_reader reader = command.executereader();
        // A page size below 1 holds no rows: no pages rather than a division by zero.
        if (pageSize > 0 && reader.read()) {
            const std::int64_t rows = reader.getint64(0);
            // Rounds up: 45 rows at 20 a page give 2 full pages plus 1.
            pages = static_cast<int>(rows / pageSize + (rows % pageSize > 0 ? 1 : 0));
        }
        return true;
    });
    return pages;
}

HistoryRowPlace CDbMessage::LocateRow(const std::string& uid, std::int64_t rowid, int pageSize) {
    HistoryRowPlace place;
    RunOnStore(*m_connection, [&](sqlite3_connection& db) {
        // The rows LoadPage gives before it, in its order.
        sqlite3_command command(db, std::string("SELECT (SELECT count(*) FROM history_1_3 AS h "
                                                "WHERE h.uid=row.uid AND (h.Date<row.Date OR "
                                                "(h.Date=row.Date AND h.rowid<row.rowid))) "
                                                "FROM history_1_3 AS row WHERE row.rowid=? AND "
                                                "row.uid=?"));
        command.bind(1, rowid);
        command.bind(2, AnsiToWide(uid));
        sqlite3_reader reader = command.executereader();
        if (pageSize > 0 && reader.read()) {
            const std::int64_t before = reader.getint64(0);
            // With 45 rows before it and 20 a page the row is on page 3 at index 5. A rowid that
            // is missing or belongs to another peer returns no row, so place stays at page 0.
            place = {static_cast<int>(before / pageSize) + 1, static_cast<int>(before % pageSize)};
        }
        return true;
    });
    return place;
}

void CDbMessage::RemoveByUid(const std::string& uid) {
    RunOnStore(*m_connection, [&](sqlite3_connection& db) {
        sqlite3_command command(db, u"DELETE FROM history_1_3 WHERE uid=?");
        command.bind(1, AnsiToWide(uid));
        command.executenonquery();
        return true;
    });
}

void CDbMessage::RemoveById(std::int32_t id) {
    RunOnStore(*m_connection, [&](sqlite3_connection& db) {
        // Deletes the rows with this note id whichever peer they belong to.
        sqlite3_command command(db, std::string("DELETE FROM history_1_3 WHERE id=?"));
        command.bind(1, id);
        command.executenonquery();
        return true;
    });
}
