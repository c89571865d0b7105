/*
 * Keeps one row per peer in LastChatTable: Add deletes the peer's rows and inserts the new one
 * under the connection lock, RemoveByUid deletes them, and LoadAll reads every row back newest
 * first. Each operation runs through RunOnStore, so it acts only on an open store, ends as false
 * instead of throwing, and runs once more after a damaged or read-only store is mended. Text is
 * converted to wide text on the way in and back to 8-bit on the way out.
 */
#include "store/CDbLastChat.h"

#include "common/TextConv.h"
#include "store/DbOperation.h"
#include "store/Sqlite3xCommand.h"
#include "store/Sqlite3xLock.h"
#include "store/Sqlite3xReader.h"

using sqlite3x::sqlite3_command;
using sqlite3x::sqlite3_connection;
using sqlite3x::sqlite3_reader;

namespace {

// Removes every row of the peer. Add calls it under the connection lock so the delete and its
// insert run as one step; RemoveByUid calls it alone.
void DeleteRowsOf(sqlite3_connection& db, const std::string& uid) {
    sqlite3_command command(db, u"DELETE FROM LastChatTable WHERE uid=?");
    command.bind(1, AnsiToWide(uid));
    command.executenonquery();
}

}  // namespace

void CDbLastChat::EnsureTable() {
    // The table is created only when sqlite_master counts none of that name; an existing table is
    // kept as it is.
    EnsureTableExists(*m_connection,
                      u"select count(*) from sqlite_master where name='LastChatTable';",
                      u"CREATE TABLE LastChatTable (id INTEGER PRIMARY KEY AUTOINCREMENT , Date "
                      u"__int64, IsSendto bit, uid nvarchar(256), body nvarchar(4000), IsReaded "
                      u"bit);");
}

bool CDbLastChat::RemoveByUid(const std::string& uid) {
    return RunOnStore(*m_connection, [&](sqlite3_connection& db) {
        DeleteRowsOf(db, uid);
        return true;
    });
}

bool CDbLastChat::Add(const LastChatEntry& entry) {
    return RunOnStore(*m_connection, [&](sqlite3_connection& db) {
        // Two threads adding the same peer must not both delete before either inserts.
        sqlite3x::connection_lock oneAtATime(db.db());
        // Deleting first is what keeps at most one row per peer for rows written here.
        DeleteRowsOf(db, entry.uid);
        sqlite3_command command(db,
                                u"INSERT INTO LastChatTable (Date, IsSendto, uid, body, IsReaded) "
                                u"VALUES (?,?,?,?,?);");
        command.bind(1, entry.Date);
        // Rows added here always carry IsSendto 1: LastChatEntry has no direction to store.
        command.bind(2, 1);
        command.bind(3, AnsiToWide(entry.uid));
        command.bind(4, AnsiToWide(entry.body));
        command.bind(5, entry.IsReaded ? 1 : 0);
        command.executenonquery();
        return true;
    });
}

// records keeps what it held before; the result counts only the rows this call appended, and is 0
// when the store is closed.
int CDbLastChat::LoadAll(std::vector<LastChatRecord>& records) {
    int appended = 0;
    RunOnStore(*m_connection, [&](sqlite3_connection& db) {
        sqlite3_command command(
            db,
            u"SELECT Date, IsSendto, uid, body, IsReaded FROM LastChatTable ORDER BY Date DESC");
        sqlite3_reader reader = command.executereader();
        while (reader.read()) {
            records.push_back({reader.getint64(0), reader.getint(1) != 0,
                               WideToAnsi(reader.getstring16(2)), WideToAnsi(reader.getstring16(3)),
                               reader.getint64(4) != 0});
            ++appended;
        }
        return true;
    });
    return appended;
}
