#include "bench/HistoryFill.h"

#include <sqlite3.h>

std::string BenchPeerUid(int peer) {
    return std::to_string(100000 + peer);
}

bool FillHistory(const std::filesystem::path& file, int rows, int peers) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db,
                                  "INSERT INTO history_1_3 (id, Date, IsSendto, uid, body) "
                                  "VALUES (?,?,?,?,?);",
                                  -1, &insert, nullptr) == SQLITE_OK;
    for (int row = 0; ok && row < rows; ++row) {
        const std::string uid = BenchPeerUid(row % peers);
        const std::string body = "你好，今天过得怎么样？ note " + std::to_string(row);
        sqlite3_bind_int64(insert, 1, row + 1);
        sqlite3_bind_int64(insert, 2, 1700000000LL + row);
        sqlite3_bind_int64(insert, 3, row % 3 == 0 ? 1 : 0);
        sqlite3_bind_text(insert, 4, uid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, body.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr,
                            nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}
