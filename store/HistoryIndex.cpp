/*
 * Holds the trigram index of history bodies and the helpers both indexes share. Each index keeps a
 * one-row state table whose low marks where its indexed rows begin. ReadIndexState reports whether
 * that table exists, NextIndexLow picks the next batch below low, and InIndexTransaction wraps one
 * step. Here the triggers write history_fts directly for rows at or above low, and IndexOlderRows
 * moves low down one batch at a time until it reaches kEveryRowIndexed.
 */
#include "store/HistoryIndex.h"

#include <sqlite3.h>

#include "store/DatabaseError.h"
#include "store/Sqlite3xCommand.h"
#include "store/Sqlite3xConnection.h"
#include "store/Sqlite3xReader.h"

using sqlite3x::sqlite3_command;
using sqlite3x::sqlite3_connection;
using sqlite3x::sqlite3_reader;

namespace {

constexpr const char* kIndexed = "(SELECT low FROM history_fts_state)";

constexpr const char* kState = "history_fts_state";

}  // namespace

std::int64_t ReadIndexLow(sqlite3_connection& db, const std::string& stateTable) {
    sqlite3_command command(db, "SELECT low FROM " + stateTable);
    sqlite3_reader reader = command.executereader();
    if (!reader.read()) {
        // A state table without its row is raised as an error, not read as finished.
        throw sqlite3x::database_error(sqlite3x::kNothingToRead);
    }
    return reader.getint64(0);
}

HistoryIndexState ReadIndexState(sqlite3_connection& db, const std::string& stateTable) {
    // Looking in sqlite_master first lets a store without the index return an empty state instead
    // of failing on a missing table.
    sqlite3_command command(db, std::string("SELECT count(*) FROM sqlite_master WHERE name = ?"));
    command.bind(1, std::u16string(stateTable.begin(), stateTable.end()));
    sqlite3_reader reader = command.executereader();
    if (!reader.read() || reader.getint(0) == 0) {
        return {};
    }
    // The reader is closed before ReadIndexLow runs its own statement.
    reader.close();
    return {true, ReadIndexLow(db, stateTable)};
}

std::int64_t NextIndexLow(sqlite3_connection& db, std::int64_t low, int rows) {
    // Example: low 10000, rows 2000, rowids 1 to 9999. The inner query takes 9999 down to 8000, so
    // the result is 8000; it is NULL when no row lies below low.
    sqlite3_command command(db, std::string("SELECT min(rowid) FROM (SELECT rowid FROM "
                                            "history_1_3 WHERE rowid < ? ORDER BY rowid DESC "
                                            "LIMIT ?)"));
    command.bind(1, low);
    command.bind(2, rows);
    sqlite3_reader reader = command.executereader();
    return !reader.read() || reader.isnull(0) ? kEveryRowIndexed : reader.getint64(0);
}

void InIndexTransaction(sqlite3_connection& db, const std::function<void()>& work) {
    // IMMEDIATE takes the write lock at BEGIN, so a busy file stops the step before any work is
    // done.
    db.executenonquery(std::string("BEGIN IMMEDIATE;"));
    try {
        work();
        db.executenonquery(std::string("COMMIT;"));
    } catch (const std::exception&) {
        // The result of ROLLBACK is ignored because the failed statement may already have ended
        // the transaction; the original exception is rethrown.
        sqlite3_exec(db.db(), "ROLLBACK;", nullptr, nullptr, nullptr);
        throw;
    }
}

// With content='history_1_3', the FTS table holds no text. Removing a row therefore needs the old
// body passed to 'delete', as the delete and update triggers do.
std::vector<std::string> HistoryIndexStatements() {
    const std::string indexed = kIndexed;
    return {
        "CREATE VIRTUAL TABLE history_fts USING fts5(body, content='history_1_3', "
        "tokenize='trigram');",
        "CREATE TABLE history_fts_state (low INTEGER NOT NULL);",
        std::string("INSERT INTO history_fts_state (low) SELECT coalesce(max(rowid) + 1, ") +
            kEveryRowIndexedSql + ") FROM history_1_3;",
        "CREATE TRIGGER history_fts_insert AFTER INSERT ON history_1_3 WHEN new.rowid >= " +
            indexed +
            " BEGIN INSERT INTO history_fts (rowid, body) VALUES (new.rowid, new.body); END;",
        "CREATE TRIGGER history_fts_delete AFTER DELETE ON history_1_3 WHEN old.rowid >= " +
            indexed +
            " BEGIN INSERT INTO history_fts (history_fts, rowid, body) VALUES ('delete', "
            "old.rowid, old.body); END;",
        "CREATE TRIGGER history_fts_update AFTER UPDATE OF body ON history_1_3 WHEN old.rowid "
        ">= " +
            indexed +
            " BEGIN INSERT INTO history_fts (history_fts, rowid, body) VALUES ('delete', "
            "old.rowid, old.body); INSERT INTO history_fts (rowid, body) VALUES (new.rowid, "
            "new.body); END;",
    };
}

HistoryIndexState ReadHistoryIndexState(sqlite3_connection& db) {
    return ReadIndexState(db, kState);
}

bool IndexOlderRows(sqlite3_connection& db, int rows) {
    InIndexTransaction(db, [&] {
        const std::int64_t low = ReadIndexLow(db, kState);
        if (low == kEveryRowIndexed) {
            return;
        }
        const std::int64_t next = NextIndexLow(db, low, rows);
        sqlite3_command index(db, std::string("INSERT INTO history_fts (rowid, body) SELECT "
                                              "rowid, body FROM history_1_3 WHERE rowid >= ? "
                                              "AND rowid < ?"));
        index.bind(1, next);
        index.bind(2, low);
        index.executenonquery();
        sqlite3_command mark(db, std::string("UPDATE history_fts_state SET low = ?"));
        mark.bind(1, next);
        mark.executenonquery();
    });
    // Read after the commit: false once low has reached kEveryRowIndexed.
    return ReadIndexLow(db, kState) != kEveryRowIndexed;
}
