#pragma once
#include <sqlite3.h>

namespace sqlite3x {

// Holds the connection's own (recursive) mutex. In serialized mode SQLite takes it around
// every call; holding it across several calls makes them one step for the other threads
// that share the connection: a statement and its error message, or a group of statements
// that must not interleave with theirs.
class connection_lock {
public:
    explicit connection_lock(sqlite3* db) : m_mutex(sqlite3_db_mutex(db)) {
        sqlite3_mutex_enter(m_mutex);
    }
    ~connection_lock() { sqlite3_mutex_leave(m_mutex); }
    connection_lock(const connection_lock&) = delete;
    connection_lock& operator=(const connection_lock&) = delete;

private:
    sqlite3_mutex* m_mutex;
};

}  // namespace sqlite3x
