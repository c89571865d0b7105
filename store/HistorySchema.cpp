/*
 * Reads one history row into a HistoryRecord, converting its uid and body from UTF-16 to ANSI.
 */
#include "store/HistorySchema.h"

#include "common/TextConv.h"
#include "store/Sqlite3xReader.h"

HistoryRecord ReadHistoryRecord(const sqlite3x::sqlite3_reader& reader) {
    return {reader.getint64(0),
            reader.getint(1),
            reader.getint64(2),
            reader.getint(3) != 0,
            WideToAnsi(reader.getstring16(4)),
            WideToAnsi(reader.getstring16(5))};
}
