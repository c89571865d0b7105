/*
 * Mends a store after a failed operation and creates missing tables, both through CDbConnection.
 */
#include "store/DbOperation.h"

#include <sqlite3.h>

bool RecoverStore(CDbConnection& store, const std::shared_ptr<sqlite3x::sqlite3_connection>& failed,
                  const sqlite3x::database_error& error) {
    if (IsDamagedStoreError(error)) {
        return store.ReplaceDamaged(failed);
    }
    // A read-only error leads to Reopen; any other error is not mended.
    return error.code() == SQLITE_READONLY && store.Reopen(failed);
}

void EnsureTableExists(CDbConnection& store, const std::u16string& existsQuery,
                       const std::u16string& createStatement) {
    RunOnStore(store, [&](sqlite3x::sqlite3_connection& connection) {
        if (connection.executeint(existsQuery) == 0) {
            connection.executenonquery(createStatement);
        }
        return true;
    });
}
