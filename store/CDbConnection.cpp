#include "store/CDbConnection.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "common/TextConv.h"
#include "platform/DebugOutput.h"
#include "store/AsideName.h"
#include "store/DatabaseError.h"

namespace fs = std::filesystem;
using sqlite3x::database_error;
using sqlite3x::sqlite3_connection;

namespace {

// Another process (a second client started by hand) may hold the file for a moment.
constexpr int kBusyTimeoutMs = 5000;

// The member id becomes one folder name: nothing that could name another folder.
bool IsFolderName(const std::string& uid) {
    return !uid.empty() && uid != "." && uid != ".." &&
           uid.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Each folder on its own: the program folder must already exist. The member's history
// is readable by the member alone.
bool EnsureFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directory(folder, error);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    return fs::is_directory(folder, error);
}

// The store and its journals are the member's alone; SQLite gives the journals it makes
// later the store file's own mode.
void TightenFileModes(const fs::path& file) {
    std::error_code error;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const fs::path path = file.string() + suffix;
        if (fs::exists(path, error)) {
            fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::replace, error);
        }
    }
}

// "users/<uid>" under the data folder, or an empty path for an id that is no folder name.
fs::path MemberFolderOf(const std::string& dataFolder, const std::string& uid) {
    if (!IsFolderName(uid)) {
        return {};
    }
    return fs::path(dataFolder) / "users" / fs::path(AnsiToWide(uid));
}

// Creates "users/<uid>/" and gives the path of the store file, or an empty path.
fs::path PrepareStoreFile(const std::string& dataFolder, const std::string& uid) {
    const fs::path member = MemberFolderOf(dataFolder, uid);
    if (member.empty()) {
        DebugOutput("message store: refused member id as folder name");
        return {};
    }
    if (!EnsureFolder(member.parent_path()) || !EnsureFolder(member)) {
        DebugOutput("message store: cannot create " + member.string());
        return {};
    }
    return member / "msg.db";
}

std::shared_ptr<sqlite3_connection> OpenPrepared(const fs::path& file) {
    auto connection = std::make_shared<sqlite3_connection>();
    connection->open(file.u16string());
    TightenFileModes(file);
    sqlite3* db = connection->db();
    // Serialized mode is what lets the UI, login and mail threads share the connection.
    if (sqlite3_db_mutex(db) == nullptr) {
        DebugOutput("message store: SQLite is not in serialized mode");
        throw database_error(sqlite3x::kUnableToOpen);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Reading the schema is the first real access: a damaged file shows here.
    connection->executeint("SELECT count(*) FROM sqlite_master;");
    // A read-only handle still serves the history; the switch to WAL would be a write.
    if (!connection->is_readonly()) {
        connection->executenonquery("PRAGMA journal_mode=WAL;");
    }
    connection->executenonquery("PRAGMA synchronous=NORMAL;");
    return connection;
}

// Keeps a damaged store, with its journal files, under a new name beside it.
bool MoveAside(const fs::path& file) {
    std::error_code error;
    const fs::path aside = AsideName(file, "corrupt");
    fs::rename(file, aside, error);
    if (error) {
        DebugOutput("message store: cannot move aside " + file.string() + ": " + error.message());
        return false;
    }
    for (const char* journal : {"-wal", "-shm", "-journal"}) {
        const fs::path from = file.string() + journal;
        if (fs::exists(from, error)) {
            fs::rename(from, aside.string() + journal, error);
        }
    }
    DebugOutput("message store: damaged file moved to " + aside.string());
    return true;
}

std::shared_ptr<sqlite3_connection> OpenOrReplace(const fs::path& file,
                                                  std::atomic<std::uint64_t>& replacements) {
    try {
        return OpenPrepared(file);
    } catch (const database_error& error) {
        DebugOutput("message store: " + file.string() + ": " + error.what());
        if (!IsDamagedStoreError(error) || !MoveAside(file)) {
            return nullptr;
        }
        ++replacements;
    }
    return OpenPrepared(file);
}

// The member's store file opened (or made) afresh; null on any failure.
std::shared_ptr<sqlite3_connection> OpenStoreFile(const std::string& dataFolder,
                                                  const std::string& uid, fs::path& file,
                                                  std::atomic<std::uint64_t>& replacements) {
    try {
        file = PrepareStoreFile(dataFolder, uid);
        if (!file.empty()) {
            return OpenOrReplace(file, replacements);
        }
    } catch (const std::exception& error) {
        DebugOutput(std::string("message store: open failed: ") + error.what());
    }
    return nullptr;
}

}  // namespace

bool IsDamagedStoreError(const database_error& error) {
    return error.code() == SQLITE_CORRUPT || error.code() == SQLITE_NOTADB;
}

CDbConnection::CDbConnection(std::string dataFolder) : m_dataFolder(std::move(dataFolder)) {}

CDbConnection::~CDbConnection() {
    Close();
}

bool CDbConnection::Open(const std::string& uid) {
    Close();
    fs::path file;
    std::shared_ptr<sqlite3_connection> connection =
        OpenStoreFile(m_dataFolder, uid, file, m_replacements);
    if (connection && connection->is_readonly()) {
        DebugOutput("message store: " + file.string() + " can only be read for now");
    }
    std::lock_guard lock(m_lock);
    m_uid = uid;
    m_path = connection ? file.u16string() : std::u16string();
    m_connection = std::move(connection);
    return m_connection != nullptr;
}

void CDbConnection::Close() {
    std::shared_ptr<sqlite3_connection> connection;
    {
        std::lock_guard lock(m_lock);
        connection.swap(m_connection);
        // Nothing reopens a store that was closed on purpose.
        m_uid.clear();
    }
    // While another thread still runs an operation, the file closes when that one ends.
    if (connection && connection.use_count() == 1) {
        try {
            connection->close();
        } catch (const std::exception& error) {
            DebugOutput(std::string("message store: close failed: ") + error.what());
        }
    }
}

bool CDbConnection::IsOpen() const {
    std::lock_guard lock(m_lock);
    return m_connection != nullptr;
}

bool CDbConnection::IsWritable() const {
    std::lock_guard lock(m_lock);
    return m_connection != nullptr && !m_connection->is_readonly();
}

std::shared_ptr<sqlite3x::sqlite3_connection> CDbConnection::Session() const {
    std::lock_guard lock(m_lock);
    return m_connection;
}

void CDbConnection::SetTableMaker(std::function<void()> makeTables) {
    m_makeTables = std::move(makeTables);
}

bool CDbConnection::ReplaceDamaged(const std::shared_ptr<sqlite3_connection>& damaged) {
    {
        std::lock_guard replacing(m_replacing);
        fs::path file;
        {
            std::lock_guard lock(m_lock);
            if (m_connection != damaged) {
                return m_connection != nullptr;
            }
            file = fs::path(m_path);
            m_connection.reset();
        }
        std::shared_ptr<sqlite3_connection> fresh;
        try {
            if (MoveAside(file)) {
                ++m_replacements;
                fresh = OpenPrepared(file);
            }
        } catch (const std::exception& error) {
            DebugOutput(std::string("message store: no new file: ") + error.what());
        }
        if (!Adopt(fresh, file)) {
            return false;
        }
    }
    MakeTablesOfNewStore();
    return true;
}

bool CDbConnection::Reopen(const std::shared_ptr<sqlite3_connection>& stale) {
    {
        std::lock_guard replacing(m_replacing);
        std::string uid;
        {
            std::lock_guard lock(m_lock);
            if (m_connection != stale) {
                return m_connection != nullptr && !m_connection->is_readonly();
            }
            uid = m_uid;
        }
        if (uid.empty()) {
            return false;
        }
        fs::path file;
        std::shared_ptr<sqlite3_connection> fresh =
            OpenStoreFile(m_dataFolder, uid, file, m_replacements);
        if (!fresh || fresh->is_readonly()) {
            return false;
        }
        DebugOutput("message store: " + file.string() + " can be written again");
        Adopt(fresh, file);
    }
    MakeTablesOfNewStore();
    return true;
}

bool CDbConnection::Adopt(std::shared_ptr<sqlite3_connection> fresh, const fs::path& file) {
    std::lock_guard lock(m_lock);
    m_path = fresh ? file.u16string() : std::u16string();
    m_connection = std::move(fresh);
    return m_connection != nullptr;
}

// Outside the replacement lock: a failure met while making them may replace the store again.
void CDbConnection::MakeTablesOfNewStore() {
    if (m_makeTables) {
        m_makeTables();
    }
}

std::filesystem::path CDbConnection::MemberFolder(const std::string& uid) const {
    return MemberFolderOf(m_dataFolder, uid);
}

std::string CDbConnection::UserId() const {
    std::lock_guard lock(m_lock);
    return m_uid;
}

std::u16string CDbConnection::Path() const {
    std::lock_guard lock(m_lock);
    return m_path;
}
