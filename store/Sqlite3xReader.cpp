/*
 * Steps a command's statement and reads columns of its current row. A reader counts as open on its
 * command from construction until close or destruction, and the statement is reset when the last
 * one closes.
 */
#include "store/Sqlite3xReader.h"

#include <sqlite3.h>

#include <stdexcept>

#include "store/DatabaseError.h"
#include "store/Sqlite3xCommand.h"
#include "store/Sqlite3xLock.h"

namespace sqlite3x {

sqlite3_reader::sqlite3_reader(sqlite3_command& command) : m_command(&command) {
    m_command->reader_opened();
}

sqlite3_reader::~sqlite3_reader() {
    close();
}

sqlite3_reader::sqlite3_reader(sqlite3_reader&& other) noexcept : m_command(other.m_command) {
    // The moved-from reader gives up its command, so the pair counts as one open reader and only
    // the new one closes it.
    other.m_command = nullptr;
}

bool sqlite3_reader::read() {
    if (m_command == nullptr) {
        throw database_error(kReaderClosed);
    }
    sqlite3* db = m_command->db();
    // Holding the lock keeps other threads' calls from running between the step and the error
    // message that database_error reads.
    connection_lock lock(db);
    const int result = sqlite3_step(m_command->m_stmt);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    throw database_error(db);
}

void sqlite3_reader::check_column(int index) const {
    if (m_command == nullptr) {
        throw database_error(kReaderClosed);
    }
    // Valid indexes run from 0 to column_count - 1: with 3 columns, index 3 throws out_of_range.
    if (index < 0 || index >= m_command->column_count()) {
        throw std::out_of_range(kIndexOutOfRange);
    }
}

int sqlite3_reader::getint(int index) const {
    check_column(index);
    return sqlite3_column_int(m_command->m_stmt, index);
}

std::int64_t sqlite3_reader::getint64(int index) const {
    check_column(index);
    return sqlite3_column_int64(m_command->m_stmt, index);
}

bool sqlite3_reader::isnull(int index) const {
    check_column(index);
    return sqlite3_column_type(m_command->m_stmt, index) == SQLITE_NULL;
}

std::u16string sqlite3_reader::getstring16(int index) const {
    check_column(index);
    sqlite3_stmt* stmt = m_command->m_stmt;
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, index));
    if (text == nullptr) {
        return {};
    }
    // The byte count is read after the text and halved into UTF-16 units: 10 bytes give 5.
    return std::u16string(text, sqlite3_column_bytes16(stmt, index) / sizeof(char16_t));
}

void sqlite3_reader::close() {
    if (m_command != nullptr) {
        m_command->reader_closed();
        m_command = nullptr;
    }
}

}  // namespace sqlite3x
