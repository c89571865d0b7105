#pragma once
// Where a user's store lies in a program folder, and a second, raw SQLite connection for
// checking what the store wrote.
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tests/support/TextFile.h"

// The message store a user's data lands in under a program folder.
std::filesystem::path StoreFile(const TempFolder& folder, const std::string& uid);

// Each row's columns as UTF-8 text ("NULL" for NULL).
using Rows = std::vector<std::vector<std::string>>;

class RawDb {
public:
    explicit RawDb(const std::filesystem::path& file);
    ~RawDb();
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Query gives no rows on any error.
    Rows Query(const std::string& sql);
    bool Exec(const std::string& sql);
    std::string One(const std::string& sql);

private:
    sqlite3* m_db = nullptr;
};
