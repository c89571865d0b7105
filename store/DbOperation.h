#pragma once
// What every table operation shares: it runs only on an open store, and no error leaves it.
#include <exception>
#include <string>

#include "store/CDbConnection.h"
#include "store/Sqlite3xConnection.h"

// Runs `operation(connection)` on the open store. False when the store is closed or the
// operation threw; otherwise the operation's own result.
template <class Operation>
bool RunOnStore(const CDbConnection& store, Operation&& operation) {
    const auto connection = store.Session();
    if (!connection) {
        return false;
    }
    try {
        return operation(*connection);
    } catch (const std::exception&) {
        return false;
    }
}

// Creates a table when the store has none of that name; existing tables are never altered.
void EnsureTableExists(const CDbConnection& store, const std::u16string& existsQuery,
                       const std::u16string& createStatement);
