#pragma once
// The history table (history_1_3) in one place: the statement that makes it, used by the
// store, its schema steps and the fixtures that build stores of earlier versions, and the
// columns its rows are written and read with.
#include <string_view>

#include "store/DbRecords.h"

// As SQLite keeps it in sqlite_master (no closing ";").
inline constexpr std::string_view kCreateHistoryTable =
    "CREATE TABLE history_1_3 (id INTEGER, Date __int64, IsSendto bit, uid nvarchar(256), "
    "body nvarchar(4000))";
// The columns a HistoryRecord is read from, in its order (named in full: a search joins
// the table with its index).
inline constexpr std::string_view kHistoryRecordColumns =
    "history_1_3.rowid, history_1_3.id, history_1_3.Date, history_1_3.IsSendto, "
    "history_1_3.uid, history_1_3.body";

namespace sqlite3x {
class sqlite3_reader;
}

// The row under the reader of a statement that selects kHistoryRecordColumns first.
HistoryRecord ReadHistoryRecord(const sqlite3x::sqlite3_reader& reader);
