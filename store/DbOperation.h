#pragma once
// What every table operation shares: it runs only on an open store, and no error leaves it.
#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include <sqlite3.h>

#include "platform/DebugOutput.h"
#include "store/CDbConnection.h"
#include "store/DatabaseError.h"
#include "store/Sqlite3xConnection.h"

// How often, and after how long a pause, an operation the store refused as busy runs again.
inline constexpr int kStoreBusyRetries = 50;
inline constexpr std::chrono::milliseconds kStoreBusyPause{5};

// Mends what made an operation fail, where it can be mended: a damaged file is replaced
// by a new one, a read-only handle by a writable one once the file allows it. True when
// the operation may run once more.
bool RecoverStore(CDbConnection& store, const std::shared_ptr<sqlite3x::sqlite3_connection>& failed,
                  const sqlite3x::database_error& error);

// Runs `operation(connection)` on the open store. False when the store is closed or the
// operation threw; otherwise the operation's own result. An operation that finds the file
// damaged, or its handle read-only, runs once more on the store that replaces it, so what
// it writes is kept. One that finds the store busy at once runs again after a pause: the
// threads share one connection, and a write that comes while another thread's statement
// still reads an older state of the file (the index build wrote since) is refused without
// waiting, until that read is done.
template <class Operation>
bool RunOnStore(CDbConnection& store, Operation&& operation) {
    int busyRetries = 0;
    for (int attempt = 0;;) {
        const auto connection = store.Session();
        if (!connection) {
            return false;
        }
        try {
            return operation(*connection);
        } catch (const sqlite3x::database_error& error) {
            DebugOutput(std::string("message store: ") + error.what());
            if ((error.code() & 0xff) == SQLITE_BUSY && busyRetries < kStoreBusyRetries) {
                ++busyRetries;
                std::this_thread::sleep_for(kStoreBusyPause);
                continue;
            }
            if (attempt++ > 0 || !RecoverStore(store, connection, error)) {
                return false;
            }
        } catch (const std::exception& error) {
            DebugOutput(std::string("message store: ") + error.what());
            return false;
        }
    }
}

// Creates a table when the store has none of that name; existing tables are never altered.
void EnsureTableExists(CDbConnection& store, const std::u16string& existsQuery,
                       const std::u16string& createStatement);
