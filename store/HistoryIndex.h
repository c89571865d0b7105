#pragma once
// The full-text index of the history: an FTS5 table (history_fts) over the bodies of
// history_1_3 with the trigram tokenizer, so that any three characters of a body, Chinese
// included, find it without a word list. It keeps no copy of the text (its content is
// history_1_3, by rowid); triggers keep it in step with every insert, delete and change of
// a body, whoever writes.
//
// A store that had history before the index came is indexed afterwards, newest rows
// first, a step at a time (IndexOlderRows): history_fts_state holds `low`, and exactly the
// rows with rowid >= low are in the index. The triggers index a row only at or above low,
// so a row added meanwhile (above low, or below it once every row above was deleted) is
// indexed once, by the trigger or by a later step, and a row deleted before its step is
// never touched in the index.
//
// history_1_3 has no INTEGER PRIMARY KEY: a VACUUM may renumber its rows. Nothing runs
// one; whatever does must rebuild the index after it.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace sqlite3x {
class sqlite3_connection;
}

// `low` once every row is indexed.
inline constexpr std::int64_t kEveryRowIndexed = std::numeric_limits<std::int64_t>::min();

// kEveryRowIndexed in SQL: SQLite reads the literal -9223372036854775808 as a real number.
inline constexpr const char* kEveryRowIndexedSql = "(-9223372036854775807 - 1)";

// The statements of the schema step that adds the index; the rows already stored are left
// for IndexOlderRows.
std::vector<std::string> HistoryIndexStatements();

struct HistoryIndexState {
    bool present = false;  // false: no index (an older store, or SQLite without FTS5)
    std::int64_t low = kEveryRowIndexed;

    bool Building() const { return present && low != kEveryRowIndexed; }
};

// Throws database_error on a failure other than a missing index.
HistoryIndexState ReadHistoryIndexState(sqlite3x::sqlite3_connection& db);

// The state of an index whose state table (one row: low) is `stateTable`, and that low.
// Throw database_error.
HistoryIndexState ReadIndexState(sqlite3x::sqlite3_connection& db, const std::string& stateTable);
std::int64_t ReadIndexLow(sqlite3x::sqlite3_connection& db, const std::string& stateTable);

// The lowest rowid of the next `rows` rows of the history below `low`; none left:
// kEveryRowIndexed. Throws database_error.
std::int64_t NextIndexLow(sqlite3x::sqlite3_connection& db, std::int64_t low, int rows);

// Runs `work` in one BEGIN IMMEDIATE transaction, rolled back when it throws.
void InIndexTransaction(sqlite3x::sqlite3_connection& db, const std::function<void()>& work);

// Indexes up to `rows` of the newest rows not yet indexed, in one transaction. True when
// rows are left to index. Throws database_error.
bool IndexOlderRows(sqlite3x::sqlite3_connection& db, int rows);
