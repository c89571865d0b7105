#include "store/DbOperation.h"

void EnsureTableExists(CDbConnection& store, const std::u16string& existsQuery,
                       const std::u16string& createStatement) {
    RunOnStore(store, [&](sqlite3x::sqlite3_connection& connection) {
        if (connection.executeint(existsQuery) == 0) {
            connection.executenonquery(createStatement);
        }
        return true;
    });
}
