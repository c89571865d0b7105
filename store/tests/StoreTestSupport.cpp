/*
 * StoreFile places a member's msg.db under users/<uid> in a program folder. RawDb is a second
 * SQLite connection that tests use to check or prepare what the store finds on disk. Query returns
 * each column as text.
 */
#include "store/tests/StoreTestSupport.h"

std::filesystem::path StoreFile(const TempFolder& folder, const std::string& uid) {
    return std::filesystem::path(folder.Path()) / "users" / uid / "msg.db";
}

RawDb::RawDb(const std::filesystem::path& file) {
    // SQLITE_OPEN_CREATE lets a test create a file that the store then opens, such as a
    // version-zero store.
    sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The store's index may be built in the background while a test reads the file.
    sqlite3_busy_timeout(m_db, 5000);
}

RawDb::~RawDb() {
    sqlite3_close(m_db);
}

Rows RawDb::Query(const std::string& sql) {
    Rows rows;
    sqlite3_stmt* stmt = nullptr;
    // A statement that fails to prepare yields no rows rather than an error.
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        return rows;
    }
    // Stepping stops at the first result other than a row, so an error mid-query returns the rows
    // read so far.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto* text = sqlite3_column_text(stmt, i);
            // sqlite3_column_text converts numbers to text; a NULL is given as "NULL".
            row.push_back(text == nullptr ? "NULL" : reinterpret_cast<const char*>(text));
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows;
}

bool RawDb::Exec(const std::string& sql) {
    return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string RawDb::One(const std::string& sql) {
    const Rows rows = Query(sql);
    // Returns the first column of the first row, or "" when the query gives no row.
    return rows.empty() || rows[0].empty() ? "" : rows[0][0];
}
