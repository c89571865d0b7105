#pragma once
// Temporary program folders and a second, raw SQLite connection for checking what the
// store wrote.
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // With a trailing "/", as a program folder is given.
    std::string Path() const { return m_path.string() + "/"; }
    std::filesystem::path StoreFile(const std::string& uid) const {
        return m_path / "users" / uid / "msg.db";
    }

private:
    std::filesystem::path m_path;
};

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

std::string ReadFileBytes(const std::filesystem::path& file);
void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes);
