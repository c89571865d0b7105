#include "store/DbSchemaUpgrade.h"

#include <string>
#include <vector>

#include "platform/DebugOutput.h"
#include "store/DbOperation.h"
#include "store/HistoryGrams.h"
#include "store/HistoryIndex.h"
#include "store/Sqlite3xLock.h"

using sqlite3x::sqlite3_connection;

namespace {

struct SchemaStep {
    std::vector<std::string> statements;
};

// Step n (from 1) brings the file to version n. Append new steps; never change old ones.
const std::vector<SchemaStep>& Steps() {
    static const std::vector<SchemaStep> steps = {
        // Paging a peer's history, the duplicate check by note id, and the recent-chat
        // replacement otherwise scan the whole table.
        {{"CREATE INDEX IF NOT EXISTS history_1_3_uid_date ON history_1_3 (uid, Date);",
          "CREATE INDEX IF NOT EXISTS history_1_3_id ON history_1_3 (id);",
          "CREATE INDEX IF NOT EXISTS LastChatTable_uid ON LastChatTable (uid);"}},
        // Finding any old message: the full-text index, filled for the rows already there
        // by the store's index builder in the background.
        {HistoryIndexStatements()},
        // Finding one or two characters without reading every row: the index of
        // characters and pairs, filled by the index builder.
        {HistoryGramStatements()},
    };
    return steps;
}

void RunStep(sqlite3_connection& db, const SchemaStep& step, int version) {
    db.executenonquery(std::string("BEGIN IMMEDIATE;"));
    try {
        for (const std::string& statement : step.statements) {
            db.executenonquery(statement);
        }
        db.executenonquery("PRAGMA user_version=" + std::to_string(version) + ";");
        db.executenonquery(std::string("COMMIT;"));
    } catch (const std::exception&) {
        try {
            db.executenonquery(std::string("ROLLBACK;"));
        } catch (const std::exception&) {
            // The failed statement may already have ended the transaction.
        }
        throw;
    }
}

}  // namespace

int LatestSchemaVersion() {
    return static_cast<int>(Steps().size());
}

bool UpgradeSchema(CDbConnection& store) {
    return RunOnStore(store, [](sqlite3_connection& db) {
        // No statement of another thread may fall inside a step's transaction.
        sqlite3x::connection_lock oneAtATime(db.db());
        int version = db.executeint(std::string("PRAGMA user_version;"));
        try {
            for (; version < LatestSchemaVersion(); ++version) {
                RunStep(db, Steps()[version], version + 1);
            }
        } catch (const std::exception& error) {
            DebugOutput("message store: schema step " + std::to_string(version + 1) +
                        " failed: " + error.what());
            throw;
        }
        return true;
    });
}
