/*
 * Wraps one prepared SQLite statement: the constructors prepare it under the connection's lock,
 * bind sets its parameters, and each sqlite3_reader handed out steps it. When the last open reader
 * closes, the statement is reset so it can run again.
 */
#include "store/Sqlite3xCommand.h"

#include <sqlite3.h>

#include "store/DatabaseError.h"
#include "store/Sqlite3xConnection.h"
#include "store/Sqlite3xLock.h"
#include "store/Sqlite3xReader.h"

namespace sqlite3x {
namespace {

sqlite3* OpenHandle(sqlite3_connection& connection) {
    if (!connection.is_open()) {
        throw database_error(kNotOpen);
    }
    return connection.db();
}

}  // namespace

sqlite3_command::sqlite3_command(sqlite3_connection& connection, const std::string& sql)
    : m_connection(connection) {
    sqlite3* handle = OpenHandle(connection);
    connection_lock lock(handle);
    check_prepared(sqlite3_prepare_v2(handle, sql.c_str(), -1, &m_stmt, nullptr));
}

sqlite3_command::sqlite3_command(sqlite3_connection& connection, const std::u16string& sql)
    : m_connection(connection) {
    sqlite3* handle = OpenHandle(connection);
    connection_lock lock(handle);
    // The length is given in bytes: 10 UTF-16 units pass 20.
    const int bytes = static_cast<int>(sql.size() * sizeof(char16_t));
    check_prepared(sqlite3_prepare16_v2(handle, sql.data(), bytes, &m_stmt, nullptr));
}

sqlite3_command::~sqlite3_command() {
    // m_stmt is null when the text held no statement; finalizing null does nothing.
    sqlite3_finalize(m_stmt);
}

sqlite3* sqlite3_command::db() const {
    return m_connection.db();
}

// Called with the connection's lock held, so that the error message is this statement's.
void sqlite3_command::check_prepared(int result) {
    if (result != SQLITE_OK) {
        throw database_error(db());
    }
    m_columns = sqlite3_column_count(m_stmt);
}

void sqlite3_command::check_bind(int result) {
    if (result != SQLITE_OK) {
        // The connection's lock is held while database_error reads the message, so no other
        // thread's call runs during the read.
        connection_lock lock(db());
        throw database_error(db());
    }
}

void sqlite3_command::bind(int index, int value) {
    bind(index, static_cast<std::int64_t>(value));
}

void sqlite3_command::bind(int index, std::int64_t value) {
    check_bind(sqlite3_bind_int64(m_stmt, index, value));
}

void sqlite3_command::bind(int index, const std::u16string& value) {
    const int bytes = static_cast<int>(value.size() * sizeof(char16_t));
    // SQLITE_TRANSIENT makes SQLite copy the text, so `value` may go once bind returns.
    check_bind(sqlite3_bind_text16(m_stmt, index, value.data(), bytes, SQLITE_TRANSIENT));
}

void sqlite3_command::executenonquery() {
    // One step: a row or done returns, an error throws; either way the reader's close resets the
    // statement.
    sqlite3_reader reader = executereader();
    reader.read();
    reader.close();
}

sqlite3_reader sqlite3_command::executereader() {
    return sqlite3_reader(*this);
}

void sqlite3_command::reader_closed() {
    // Only the last of several open readers resets, so one closing does not restart a statement
    // another still steps.
    if (--m_openReaders == 0) {
        sqlite3_reset(m_stmt);
    }
}

}  // namespace sqlite3x
