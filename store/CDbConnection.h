#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "store/DatabaseError.h"
#include "store/Sqlite3xConnection.h"

// The member's message store: "users/<member id>/msg.db" under the program folder.
//
// One connection serves every thread. Operations take a Session() for their duration, so
// a Close() or the next member's Open() on another thread never pulls the handle from
// under a running statement: the old file closes when its last operation ends.
class CDbConnection {
public:
    // dataFolder ends with "/"; the program passes DataFolder().
    explicit CDbConnection(std::string dataFolder);
    virtual ~CDbConnection();
    CDbConnection(const CDbConnection&) = delete;
    CDbConnection& operator=(const CDbConnection&) = delete;

    // Closes the current file, then opens (and creates) the member's file. A file that
    // SQLite finds corrupt or not a database is moved aside and a new one is made. A file
    // that refuses to be written opens read-only: the history can still be read, and
    // Reopen() takes it up again once it can be written.
    bool Open(const std::string& uid);
    // Closes the file and forgets the member, so that nothing reopens it.
    void Close();
    bool IsOpen() const;
    // Open, and not read-only.
    bool IsWritable() const;

    // The open connection, or null when the store is closed.
    std::shared_ptr<sqlite3x::sqlite3_connection> Session() const;

    // Makes the tables of a new file; the store's owner sets it before the first Open.
    void SetTableMaker(std::function<void()> makeTables);
    // A damaged file met during use (the open check reads only the schema, so damage in
    // its other pages shows later): the file is moved aside as at open and a new one made,
    // unless another operation replaced `damaged` already. True when a store is open.
    bool ReplaceDamaged(const std::shared_ptr<sqlite3x::sqlite3_connection>& damaged);
    // The store `stale` (read-only, or null when the open failed) is opened afresh for the
    // same member and taken when it can now be written, unless another operation replaced
    // `stale` already. True when the store can be written afterwards.
    bool Reopen(const std::shared_ptr<sqlite3x::sqlite3_connection>& stale);
    // How many damaged files were moved aside and replaced so far (at an open or in use):
    // what was written into the file before may be found only in the file moved aside.
    std::uint64_t Replacements() const { return m_replacements; }
    std::string UserId() const;
    std::u16string Path() const;
    // "users/<uid>/" of the data folder, where the member's store lies; empty for an id
    // that cannot be a folder name.
    std::filesystem::path MemberFolder(const std::string& uid) const;

private:
    // Takes `fresh` (opened from `file`; null: none) as the store; false for none.
    bool Adopt(std::shared_ptr<sqlite3x::sqlite3_connection> fresh,
               const std::filesystem::path& file);
    void MakeTablesOfNewStore();

    mutable std::mutex m_lock;  // guards the fields below, never held while SQLite runs
    const std::string m_dataFolder;
    std::string m_uid;
    std::u16string m_path;
    std::shared_ptr<sqlite3x::sqlite3_connection> m_connection;  // null: closed
    std::function<void()> m_makeTables;
    std::mutex m_replacing;  // one replacement or reopening at a time
    std::atomic<std::uint64_t> m_replacements = 0;
};

// SQLite found the file corrupt or not a database.
bool IsDamagedStoreError(const sqlite3x::database_error& error);
