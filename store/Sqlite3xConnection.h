#pragma once
#include <cstdint>
#include <string>

struct sqlite3;

namespace sqlite3x {

// One SQLite connection. Its operations throw database_error; the connection may be used
// from several threads at once (it is opened in SQLite's serialized mode).
class sqlite3_connection {
public:
    sqlite3_connection() = default;
    ~sqlite3_connection();
    sqlite3_connection(const sqlite3_connection&) = delete;
    sqlite3_connection& operator=(const sqlite3_connection&) = delete;

    // Opens (and creates) the file with SQLite's UTF-16 open call, so that a new file
    // keeps its text as UTF-16. The call asks for reading and writing, but SQLite falls
    // back to a read-only handle, without an error, when the file refuses to be written.
    void open(const std::u16string& path);
    void close();
    bool is_open() const { return m_db != nullptr; }
    // The handle came back read-only: every write fails with SQLITE_READONLY, even once
    // the file may be written again.
    bool is_readonly() const;

    void executenonquery(const std::string& sql);
    void executenonquery(const std::u16string& sql);
    // The first column of the first row; "nothing to read" when there is no row.
    int executeint(const std::string& sql);
    int executeint(const std::u16string& sql);

    sqlite3* db() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

}  // namespace sqlite3x
