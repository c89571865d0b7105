#pragma once
#include <cstdint>
#include <string>

namespace sqlite3x {

class sqlite3_command;

// Reads the rows of a command's statement. The command counts its open readers and resets
// the statement when the last one closes; a reader closes itself when destroyed.
class sqlite3_reader {
public:
    explicit sqlite3_reader(sqlite3_command& command);
    ~sqlite3_reader();
    sqlite3_reader(sqlite3_reader&& other) noexcept;
    sqlite3_reader& operator=(sqlite3_reader&&) = delete;
    sqlite3_reader(const sqlite3_reader&) = delete;
    sqlite3_reader& operator=(const sqlite3_reader&) = delete;

    // True for a row, false at the end; any other step result throws SQLite's message.
    bool read();
    // Columns count from 0 in the order of the statement's result.
    int getint(int index) const;
    std::int64_t getint64(int index) const;
    std::u16string getstring16(int index) const;
    bool isnull(int index) const;
    void close();

private:
    void check_column(int index) const;

    sqlite3_command* m_command;
};

}  // namespace sqlite3x
