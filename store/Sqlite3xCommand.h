#pragma once
#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite3x {

class sqlite3_connection;
class sqlite3_reader;

// One prepared statement. Made, used and destroyed within one operation on one thread:
// no statement is shared between threads.
class sqlite3_command {
public:
    sqlite3_command(sqlite3_connection& connection, const std::string& sql);
    sqlite3_command(sqlite3_connection& connection, const std::u16string& sql);
    ~sqlite3_command();
    sqlite3_command(const sqlite3_command&) = delete;
    sqlite3_command& operator=(const sqlite3_command&) = delete;

    // Indexes start at 1. Integers are bound as 64-bit values; text as UTF-16, copied.
    void bind(int index, int value);
    void bind(int index, std::int64_t value);
    void bind(int index, const std::u16string& value);

    // Runs the statement once, ignoring any row it gives.
    void executenonquery();
    sqlite3_reader executereader();

    int column_count() const { return m_columns; }

private:
    friend class sqlite3_reader;
    sqlite3* db() const;
    void check_prepared(int result);
    void check_bind(int result);
    void reader_opened() { ++m_openReaders; }
    void reader_closed();

    sqlite3_connection& m_connection;
    sqlite3_stmt* m_stmt = nullptr;
    int m_columns = 0;
    int m_openReaders = 0;
};

}  // namespace sqlite3x
