/*
 * Keeps all site data in one SQLite connection guarded by a recursive mutex. Each public method
 * locks, prepares a Statement, binds values by 1-based index and steps it, and the Statement
 * destructor finalizes it when the method returns. Open must succeed before any other call,
 * because it both opens db_ and creates the tables. Some helpers lock again while the caller
 * already holds the lock, which the recursive mutex allows: Counters holds it across Ids, and
 * Notes holds it across RememberFetched. Note fetches record the highest note id they returned in
 * last_fetched_note, and FetchArrived only returns notes above that mark.
 */
#include "devsite/SiteDatabase.h"

#include <algorithm>
#include <cctype>

#include "common/AgeFromBirthDate.h"

namespace {

// IF NOT EXISTS lets Open run on an existing file without losing rows. The counter columns and
// last_fetched_note default to 0 because AddMember binds only the 18 columns of kMemberColumns.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS members(
  uid INTEGER PRIMARY KEY, name TEXT NOT NULL, sex INTEGER NOT NULL, birthday TEXT NOT NULL,
  province_id INTEGER NOT NULL, city_id INTEGER NOT NULL, province TEXT NOT NULL,
  city TEXT NOT NULL, height INTEGER NOT NULL, weight INTEGER NOT NULL, level INTEGER NOT NULL,
  email TEXT NOT NULL, mobile TEXT NOT NULL, mobile_verified INTEGER NOT NULL,
  email_verified INTEGER NOT NULL, password_md5 TEXT NOT NULL, is_online INTEGER NOT NULL,
  mood TEXT NOT NULL, winks INTEGER NOT NULL DEFAULT 0, cart_events INTEGER NOT NULL DEFAULT 0,
  tasks INTEGER NOT NULL DEFAULT 0, update_roster INTEGER NOT NULL DEFAULT 0,
  last_fetched_note INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS notes(
  note_id INTEGER PRIMARY KEY AUTOINCREMENT, from_uid INTEGER NOT NULL, to_uid INTEGER NOT NULL,
  content TEXT NOT NULL, sent_time INTEGER NOT NULL, is_read INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS chat_list(owner INTEGER, peer INTEGER, PRIMARY KEY(owner, peer));
CREATE TABLE IF NOT EXISTS cart(owner INTEGER, peer INTEGER, PRIMARY KEY(owner, peer));
CREATE TABLE IF NOT EXISTS blocks(owner INTEGER, peer INTEGER, PRIMARY KEY(owner, peer));
CREATE TABLE IF NOT EXISTS visitors(visited INTEGER, visitor INTEGER, time INTEGER);
CREATE TABLE IF NOT EXISTS machines(uid INTEGER PRIMARY KEY, adapter TEXT NOT NULL,
  disk TEXT NOT NULL);
)";

// This order fixes both the ?1..?18 positions in AddMember and the column indexes 0..17 in
// ReadMember, so adding or moving a column means changing all three together.
constexpr const char* kMemberColumns =
    "uid, name, sex, birthday, province_id, city_id, province, city, height, weight, level, "
    "email, mobile, mobile_verified, email_verified, password_md5, is_online, mood";

// Goes through unsigned char so bytes above 127 are valid tolower input. In the C locale only
// ASCII letters change, which matches how lower(email) compares in FindUidByLogin.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

// A prepared statement that finalizes itself; Bind* take 1-based indexes.
struct SiteDatabase::Statement {
    sqlite3_stmt* stmt = nullptr;
    // A failed prepare leaves stmt null, and Row and Done then return false. sqlite3_finalize
    // accepts a null pointer as a no-op, so the destructor needs no check.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    bool Ok() const { return stmt != nullptr; }
    Statement& Bind(int index, long long value) {
        sqlite3_bind_int64(stmt, index, value);
        return *this;
    }
    Statement& Bind(int index, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once. Arguments that point into
        // temporaries, such as Lower(login), can therefore end before the statement is stepped.
        sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    // Row is called in a loop to walk the result rows. Done suits statements that return no rows;
    // a statement that yields a row makes Done false.
    bool Row() { return stmt && sqlite3_step(stmt) == SQLITE_ROW; }
    bool Done() { return stmt && sqlite3_step(stmt) == SQLITE_DONE; }
    long long Int(int column) const { return sqlite3_column_int64(stmt, column); }
    std::string Text(int column) const {
        const auto* text = sqlite3_column_text(stmt, column);
        // A NULL column reads as an empty string rather than a null pointer.
        return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
    }
    Member ReadMember() const {
        Member m;
        m.uid = static_cast<int>(Int(0));
        m.name = Text(1);
        m.sex = static_cast<int>(Int(2));
        m.birthday = Text(3);
        m.provinceId = static_cast<int>(Int(4));
        m.cityId = static_cast<int>(Int(5));
        m.province = Text(6);
        m.city = Text(7);
        m.height = static_cast<int>(Int(8));
        m.weight = static_cast<int>(Int(9));
        m.level = static_cast<int>(Int(10));
        m.email = Text(11);
        m.mobile = Text(12);
        m.mobileVerified = Int(13) != 0;
        m.emailVerified = Int(14) != 0;
        m.passwordMd5 = Text(15);
        m.online = Int(16) != 0;
        m.mood = Text(17);
        return m;
    }
};

SiteDatabase::~SiteDatabase() {
    sqlite3_close(db_);
}

// If sqlite3_open fails, errmsg still reads from the handle it returned, and the destructor closes
// that handle. A schema failure after a good open is reported the same way.
bool SiteDatabase::Open(const std::string& path, std::string* error) {
    std::lock_guard lock(mutex_);
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK || !Exec(kSchema)) {
        *error = "cannot open the database " + path + ": " + sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

// Expects the caller to hold mutex_, as Open does. sqlite3_exec runs every semicolon-separated
// statement in sql.
bool SiteDatabase::Exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SiteDatabase::Empty() {
    std::lock_guard lock(mutex_);
    Statement st(db_, "SELECT COUNT(*) FROM members");
    // Also reports empty when the count query cannot be prepared or returns no row.
    return !st.Row() || st.Int(0) == 0;
}

int SiteDatabase::Count(const char* sql, int uid) {
    std::lock_guard lock(mutex_);
    Statement st(db_, sql);
    st.Bind(1, uid);
    // Yields 0 when the query returns no row.
    return st.Row() ? static_cast<int>(st.Int(0)) : 0;
}

// uid is bound explicitly, so inserting an id that already exists violates the primary key and
// Done returns false.
bool SiteDatabase::AddMember(const Member& m) {
    std::lock_guard lock(mutex_);
    Statement st(db_, (std::string("INSERT INTO members(") + kMemberColumns +
                       ") VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18)")
                          .c_str());
    st.Bind(1, m.uid).Bind(2, m.name).Bind(3, m.sex).Bind(4, m.birthday).Bind(5, m.provinceId);
    st.Bind(6, m.cityId).Bind(7, m.province).Bind(8, m.city).Bind(9, m.height).Bind(10, m.weight);
    st.Bind(11, m.level).Bind(12, m.email).Bind(13, m.mobile).Bind(14, m.mobileVerified ? 1 : 0);
    st.Bind(15, m.emailVerified ? 1 : 0).Bind(16, m.passwordMd5).Bind(17, m.online ? 1 : 0);
    st.Bind(18, m.mood);
    return st.Done();
}

std::optional<Member> SiteDatabase::FindMember(int uid) {
    std::lock_guard lock(mutex_);
    Statement st(
        db_, (std::string("SELECT ") + kMemberColumns + " FROM members WHERE uid = ?1").c_str());
    st.Bind(1, uid);
    if (!st.Row()) {
        return std::nullopt;
    }
    return st.ReadMember();
}

std::vector<Member> SiteDatabase::AllMembers() {
    std::lock_guard lock(mutex_);
    Statement st(db_,
                 (std::string("SELECT ") + kMemberColumns + " FROM members ORDER BY uid").c_str());
    std::vector<Member> members;
    while (st.Row()) {
        members.push_back(st.ReadMember());
    }
    return members;
}

std::optional<int> SiteDatabase::FindUidByLogin(std::string_view login) {
    // An empty login is refused up front so it cannot match a member whose email or mobile is
    // empty.
    if (login.empty()) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    Statement st(db_,
                 "SELECT uid FROM members WHERE lower(email) = ?1 "
                 "OR (mobile = ?2 AND mobile_verified <> 0) ORDER BY uid LIMIT 1");
    st.Bind(1, Lower(login)).Bind(2, login);
    if (!st.Row()) {
        return std::nullopt;
    }
    return static_cast<int>(st.Int(0));
}

bool SiteDatabase::SetOnline(int uid, bool online) {
    std::lock_guard lock(mutex_);
    Statement st(db_, "UPDATE members SET is_online = ?2 WHERE uid = ?1");
    st.Bind(1, uid).Bind(2, online ? 1 : 0);
    // sqlite3_changes counts the rows of this UPDATE and is read under the same lock, so no other
    // statement can intervene. An unknown uid changes 0 rows and returns false even though the
    // statement ran.
    return st.Done() && sqlite3_changes(db_) == 1;
}

bool SiteDatabase::SetMood(int uid, std::string_view mood) {
    std::lock_guard lock(mutex_);
    Statement st(db_, "UPDATE members SET mood = ?2 WHERE uid = ?1");
    st.Bind(1, uid).Bind(2, mood);
    return st.Done() && sqlite3_changes(db_) == 1;
}

bool SiteDatabase::SetCounter(int uid, std::string_view name, int value) {
    // A column name enters the SQL text only after it matches this fixed list. Any other name
    // returns false without touching the database; for example, "tasks" builds UPDATE members SET
    // tasks = ?2 WHERE uid = ?1.
    static constexpr const char* kColumns[] = {"winks", "cart_events", "tasks", "update_roster",
                                               "level"};
    for (const char* column : kColumns) {
        if (name == column) {
            std::lock_guard lock(mutex_);
            const std::string sql =
                std::string("UPDATE members SET ") + column + " = ?2 WHERE uid = ?1";
            Statement st(db_, sql.c_str());
            st.Bind(1, uid).Bind(2, value);
            return st.Done() && sqlite3_changes(db_) == 1;
        }
    }
    return false;
}

// Peers come back in the order they were added (rowid). A peer with no member row is skipped, so
// the result can be shorter than the list.
std::vector<Member> SiteDatabase::ChatList(int owner) {
    std::vector<Member> members;
    for (int peer : Ids("SELECT peer FROM chat_list WHERE owner = ?1 ORDER BY rowid", owner)) {
        if (auto member = FindMember(peer)) {
            members.push_back(std::move(*member));
        }
    }
    return members;
}

// INSERT OR IGNORE lets re-listing an existing pair succeed without adding a duplicate. Removing a
// pair that is not there also returns true.
bool SiteDatabase::SetChatListed(int owner, int peer, bool listed) {
    std::lock_guard lock(mutex_);
    Statement st(db_, listed ? "INSERT OR IGNORE INTO chat_list(owner, peer) VALUES(?1, ?2)"
                             : "DELETE FROM chat_list WHERE owner = ?1 AND peer = ?2");
    st.Bind(1, owner).Bind(2, peer);
    return st.Done();
}

std::vector<int> SiteDatabase::Cart(int owner) {
    return Ids("SELECT peer FROM cart WHERE owner = ?1 ORDER BY rowid", owner);
}

bool SiteDatabase::AddToCart(int owner, int peer) {
    std::lock_guard lock(mutex_);
    Statement st(db_, "INSERT OR IGNORE INTO cart(owner, peer) VALUES(?1, ?2)");
    st.Bind(1, owner).Bind(2, peer);
    return st.Done();
}

bool SiteDatabase::Block(int owner, int peer) {
    std::lock_guard lock(mutex_);
    Statement st(db_, "INSERT OR IGNORE INTO blocks(owner, peer) VALUES(?1, ?2)");
    st.Bind(1, owner).Bind(2, peer);
    return st.Done();
}

// visitors has no key, so every visit adds a row and repeated visits by the same member all count
// in the visitors total of Counters.
bool SiteDatabase::AddVisitor(int visited, int visitor, long long time) {
    std::lock_guard lock(mutex_);
    Statement st(db_, "INSERT INTO visitors(visited, visitor, time) VALUES(?1, ?2, ?3)");
    st.Bind(1, visited).Bind(2, visitor).Bind(3, time);
    return st.Done();
}

std::vector<int> SiteDatabase::Ids(const char* sql, int owner) {
    std::lock_guard lock(mutex_);
    Statement st(db_, sql);
    st.Bind(1, owner);
    std::vector<int> ids;
    while (st.Row()) {
        ids.push_back(static_cast<int>(st.Int(0)));
    }
    return ids;
}

// Loads every member and filters in memory, so results keep the uid order of AllMembers. A bound
// of -1 on either side is open, and a province or city of 0 matches any; for example, minAge 20
// with maxAge -1 keeps ages 20 and up.
std::vector<int> SiteDatabase::Search(const SearchCriteria& c, int excludeUid, int currentYear) {
    const auto within = [](int value, int low, int high) {
        return (low < 0 || value >= low) && (high < 0 || value <= high);
    };
    std::vector<int> ids;
    for (const Member& m : AllMembers()) {
        const int age = AgeFromBirthDate(m.birthday, currentYear);
        if (m.uid == excludeUid || (c.provinceId != 0 && m.provinceId != c.provinceId) ||
            (c.cityId != 0 && m.cityId != c.cityId) || (c.onlineOnly && !m.online) ||
            !within(age, c.minAge, c.maxAge) || !within(m.height, c.minHeight, c.maxHeight)) {
            continue;
        }
        ids.push_back(m.uid);
    }
    return ids;
}

// Returns the new note_id, or 0 when the insert fails. last_insert_rowid is read under the lock,
// so it belongs to this insert. AUTOINCREMENT never reuses an id, which the last_fetched_note
// comparison relies on.
long long SiteDatabase::AddNote(int from, int to, std::string_view content, long long sentTime) {
    std::lock_guard lock(mutex_);
    Statement st(db_,
                 "INSERT INTO notes(from_uid, to_uid, content, sent_time) VALUES(?1, ?2, ?3, ?4)");
    st.Bind(1, from).Bind(2, to).Bind(3, content).Bind(4, sentTime);
    return st.Done() ? sqlite3_last_insert_rowid(db_) : 0;
}

// Both callers select note_id, from_uid, content and sent_time in that order, sorted by note_id,
// so notes.back() holds the largest id. RememberFetched runs while this lock is still held.
std::vector<Note> SiteDatabase::Notes(const char* sql, int to) {
    std::lock_guard lock(mutex_);
    Statement st(db_, sql);
    st.Bind(1, to);
    std::vector<Note> notes;
    while (st.Row()) {
        notes.push_back(Note{st.Int(0), static_cast<int>(st.Int(1)), to, st.Text(2), st.Int(3)});
    }
    RememberFetched(to, notes);
    return notes;
}

// max() keeps the mark from moving back. For example, with mark 12 and unread notes 5 and 9,
// FetchUnread leaves the mark at 12 and FetchArrived does not repeat notes 10 to 12. An empty
// fetch leaves the mark alone.
void SiteDatabase::RememberFetched(int to, const std::vector<Note>& notes) {
    if (notes.empty()) {
        return;
    }
    Statement st(
        db_, "UPDATE members SET last_fetched_note = max(last_fetched_note, ?2) WHERE uid = ?1");
    st.Bind(1, to).Bind(2, notes.back().noteId);
    st.Done();
}

// Ignores the mark: a note stays in this result until MarkRead flags it, however often it was
// fetched.
std::vector<Note> SiteDatabase::FetchUnread(int to) {
    return Notes(
        "SELECT note_id, from_uid, content, sent_time FROM notes "
        "WHERE to_uid = ?1 AND is_read = 0 ORDER BY note_id",
        to);
}

// For a uid without a member row the subquery yields NULL, and note_id > NULL matches nothing, so
// an unknown recipient gets an empty list.
std::vector<Note> SiteDatabase::FetchArrived(int to) {
    return Notes(
        "SELECT note_id, from_uid, content, sent_time FROM notes WHERE to_uid = ?1 AND "
        "note_id > (SELECT last_fetched_note FROM members WHERE uid = ?1) ORDER BY note_id",
        to);
}

// Marks every note from one sender to one recipient, and returns true even when none matched.
bool SiteDatabase::MarkRead(int to, int from) {
    std::lock_guard lock(mutex_);
    Statement st(db_, "UPDATE notes SET is_read = 1 WHERE to_uid = ?1 AND from_uid = ?2");
    st.Bind(1, to).Bind(2, from);
    return st.Done();
}

// The two Count calls lock separately, so the counts and the member columns are not one snapshot.
// If the uid has no row, the member fields keep their MemberCounters starting values.
MemberCounters SiteDatabase::Counters(int uid) {
    MemberCounters c;
    c.unreadMail = Count("SELECT COUNT(*) FROM notes WHERE to_uid = ?1 AND is_read = 0", uid);
    c.visitors = Count("SELECT COUNT(*) FROM visitors WHERE visited = ?1", uid);
    std::lock_guard lock(mutex_);
    Statement st(db_,
                 "SELECT winks, cart_events, mood, update_roster, level, tasks FROM members "
                 "WHERE uid = ?1");
    st.Bind(1, uid);
    if (st.Row()) {
        c.winks = static_cast<int>(st.Int(0));
        c.cartEvents = static_cast<int>(st.Int(1));
        c.mood = st.Text(2);
        c.updateRoster = static_cast<int>(st.Int(3));
        c.level = static_cast<int>(st.Int(4));
        c.tasks = static_cast<int>(st.Int(5));
    }
    // Joins blocked ids with commas in the order they were blocked; for example, blocks of 7 then
    // 3 give "7,3".
    for (int peer : Ids("SELECT peer FROM blocks WHERE owner = ?1 ORDER BY rowid", uid)) {
        c.blockUsers += (c.blockUsers.empty() ? "" : ",") + std::to_string(peer);
    }
    return c;
}

bool SiteDatabase::SetMachine(int uid, const MachineReport& report) {
    std::lock_guard lock(mutex_);
    // INSERT OR REPLACE keeps one report per uid, and a later report overwrites the earlier one.
    Statement st(db_, "INSERT OR REPLACE INTO machines(uid, adapter, disk) VALUES(?1, ?2, ?3)");
    st.Bind(1, uid).Bind(2, report.adapter).Bind(3, report.disk);
    return st.Done();
}

std::optional<MachineReport> SiteDatabase::Machine(int uid) {
    std::lock_guard lock(mutex_);
    Statement st(db_, "SELECT adapter, disk FROM machines WHERE uid = ?1");
    st.Bind(1, uid);
    if (!st.Row()) {
        return std::nullopt;
    }
    return MachineReport{st.Text(0), st.Text(1)};
}
