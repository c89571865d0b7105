/*
 * Opens and closes one SQLite handle and runs single-value or result-less SQL through
 * sqlite3_command and sqlite3_reader, throwing database_error on failure.
 */
#include "store/Sqlite3xConnection.h"

#include <sqlite3.h>

#include "store/DatabaseError.h"
#include "store/Sqlite3xCommand.h"
#include "store/Sqlite3xLock.h"
#include "store/Sqlite3xReader.h"

namespace sqlite3x {
namespace {

template <class Text>
int ReadInt(sqlite3_connection& connection, const Text& sql) {
    // The reader is declared after the command, so it closes, resetting the statement, before the
    // command finalizes it.
    sqlite3_command command(connection, sql);
    sqlite3_reader reader = command.executereader();
    if (!reader.read()) {
        throw database_error(kNothingToRead);
    }
    return reader.getint(0);
}

template <class Text>
void RunOnce(sqlite3_connection& connection, const Text& sql) {
    sqlite3_command command(connection, sql);
    command.executenonquery();
}

}  // namespace

sqlite3_connection::~sqlite3_connection() {
    // close_v2 cannot fail with statements left open: it defers the close until they end.
    sqlite3_close_v2(m_db);
}

void sqlite3_connection::open(const std::u16string& path) {
    close();
    sqlite3* db = nullptr;
    // sqlite3_open16 can hand back a handle even when it fails, and that handle is closed here;
    // m_db stays null, as close above left it.
    if (sqlite3_open16(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw database_error(kUnableToOpen);
    }
    m_db = db;
}

bool sqlite3_connection::is_readonly() const {
    return m_db != nullptr && sqlite3_db_readonly(m_db, "main") == 1;
}

void sqlite3_connection::close() {
    if (m_db == nullptr) {
        return;
    }
    // sqlite3_close refuses while statements are unfinalized; m_db then stays set and the error is
    // thrown with the message read under the lock.
    if (sqlite3_close(m_db) != SQLITE_OK) {
        connection_lock lock(m_db);
        throw database_error(m_db);
    }
    m_db = nullptr;
}

void sqlite3_connection::executenonquery(const std::string& sql) {
    RunOnce(*this, sql);
}

void sqlite3_connection::executenonquery(const std::u16string& sql) {
    RunOnce(*this, sql);
}

int sqlite3_connection::executeint(const std::string& sql) {
    return ReadInt(*this, sql);
}

int sqlite3_connection::executeint(const std::u16string& sql) {
    return ReadInt(*this, sql);
}

}  // namespace sqlite3x
