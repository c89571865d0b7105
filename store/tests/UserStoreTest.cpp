/*
 * Tests how UserStore opens and keeps a member's msg.db. A first login creates the folders, the
 * four tables, the indexes, UTF-16le encoding, WAL mode and the latest schema version. A second
 * open creates nothing, and switching members leaves the first file's bytes alone. Ids that would
 * name another folder are refused. Damaged files are set aside as msg.db.corrupt- files and
 * replaced. A version-zero file is upgraded, while a failing upgrade step is rolled back. Further
 * tests cover a store that never opened, batched StoreReceived deduplication, file permissions,
 * and a file that refused writes at open.
 */
#include <gtest/gtest.h>

#include <thread>

#include <sqlite3.h>

#include <functional>

#include "store/DbSchemaUpgrade.h"
#include "store/HistorySchema.h"
#include "store/UserStore.h"
#include "store/tests/StoreTestSupport.h"
#include "tests/support/FaultyDisk.h"

namespace fs = std::filesystem;

namespace {

// Each table's name and its exact CREATE statement, in name order as Tables returns them. The
// upgrade tests also use them to build a version-zero file.
const std::vector<std::vector<std::string>> kTableStatements = {
    {"LastChatTable",
     "CREATE TABLE LastChatTable (id INTEGER PRIMARY KEY AUTOINCREMENT , Date __int64, "
     "IsSendto bit, uid nvarchar(256), body nvarchar(4000), IsReaded bit)"},
    {"contact_aliases_1_0",
     "CREATE TABLE contact_aliases_1_0 (uid nvarchar(256) PRIMARY KEY, truename "
     "nvarchar(256))"},
    {"history_1_3", std::string(kCreateHistoryTable)},
    {"search_condition",
     "CREATE TABLE search_condition (MinAge INTEGER, MaxAge INTEGER, MinHeight INTEGER, "
     "MaxHeight INTEGER, StateId INTEGER, CityId INTEGER, Online INTEGER)"},
};

// Only indexes the schema creates. The automatic ones for primary keys have no sql and are left
// out.
const Rows kIndexes = {{"LastChatTable_uid"}, {"history_1_3_id"}, {"history_1_3_uid_date"}};

// The four tables of the design (not SQLite's own, nor the search indexes').
Rows Tables(RawDb& raw) {
    return raw.Query(
        "SELECT name, sql FROM sqlite_master WHERE type='table' AND name<>'sqlite_sequence' "
        "AND name NOT LIKE 'history_fts%' AND name NOT LIKE 'history_grams%' ORDER BY name");
}

Rows Indexes(RawDb& raw) {
    return raw.Query(
        "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY name");
}

Rows Schema(RawDb& raw) {
    // The whole of sqlite_master, compared before and after a reopen.
    return raw.Query("SELECT type, name, sql FROM sqlite_master ORDER BY name");
}

class UserStoreTest : public ::testing::Test {
protected:
    TempFolder folder;
    UserStore store{folder.Path()};
};

}  // namespace

TEST_F(UserStoreTest, FirstLoginCreatesFoldersFileAndTheFourTables) {
    store.Open("1001");
    ASSERT_TRUE(store.Connection().IsOpen());
    const fs::path file = StoreFile(folder, "1001");
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(store.Connection().Path(), file.u16string());
    EXPECT_EQ(store.Connection().UserId(), "1001");

    RawDb raw(file);
    EXPECT_EQ(Tables(raw), kTableStatements);
    EXPECT_EQ(Indexes(raw), kIndexes);
    EXPECT_EQ(raw.One("PRAGMA encoding"), "UTF-16le");
    EXPECT_EQ(raw.One("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(raw.One("PRAGMA user_version"), std::to_string(LatestSchemaVersion()));
    // The one connection is shared by several threads: it must be serialized.
    EXPECT_NE(sqlite3_db_mutex(store.Connection().Session()->db()), nullptr);
}

TEST_F(UserStoreTest, SecondOpenFindsEverythingAndCreatesNothing) {
    store.Open("1001");
    ASSERT_TRUE(store.Message().AddSent({100, "2002", "hello"}));
    RawDb raw(StoreFile(folder, "1001"));
    // Snapshot of the schema after the first open and one row.
    const Rows before = Schema(raw);

    store.Open("1001");
    EXPECT_TRUE(store.Connection().IsOpen());
    EXPECT_EQ(Schema(raw), before);
    EXPECT_EQ(raw.One("SELECT count(*) FROM history_1_3"), "1");
}

TEST_F(UserStoreTest, SwitchingMembersLeavesTheFirstFileUntouched) {
    store.Open("1001");
    ASSERT_TRUE(store.Message().AddSent({100, "2002", "to 2002"}));
    store.Open("1003");
    // Read after the switch to 1003, so the bytes are those 1001's store left on disk.
    const std::string firstBytes = ReadText(StoreFile(folder, "1001"));
    ASSERT_FALSE(firstBytes.empty());

    EXPECT_TRUE(store.Message().AddSent({200, "2002", "from 1003"}));
    EXPECT_TRUE(store.Aliase().Save("2002", "remark"));
    EXPECT_EQ(store.Message().LoadPage("2002", 10, 1).size(), 1u);
    store.Close();

    // Writing as 1003 leaves 1001's file byte-for-byte unchanged, with no WAL file beside it after
    // Close.
    EXPECT_EQ(ReadText(StoreFile(folder, "1001")), firstBytes);
    EXPECT_FALSE(fs::exists(StoreFile(folder, "1001").string() + "-wal"));
    RawDb first(StoreFile(folder, "1001"));
    EXPECT_EQ(first.Query("SELECT body FROM history_1_3"), Rows{{"to 2002"}});
}

TEST_F(UserStoreTest, MemberIdsThatNameAnotherFolderAreRefused) {
    // Empty, dot and dot-dot ids, and ids holding either slash, each leave the store closed.
    // Nothing is created at the folder root or under users.
    for (const std::string uid : {"", ".", "..", "../1001", "a/b", "a\\b"}) {
        store.Open(uid);
        EXPECT_FALSE(store.Connection().IsOpen()) << uid;
    }
    EXPECT_FALSE(fs::exists(folder.Path() + "msg.db"));
    EXPECT_FALSE(fs::exists(folder.Path() + "users/msg.db"));
}

TEST_F(UserStoreTest, DamagedFileIsMovedAsideAndAFreshStoreWorks) {
    struct Case {
        const char* name;
        // Damages the closed file of a store that holds one row.
        std::function<void(const fs::path&)> damage;
    };
    const std::vector<Case> cases = {
        {"not a database",
         [](const fs::path& file) { WriteText(file, std::string(8192, '\x5a')); }},
        {"corrupt schema page",
         [](const fs::path& file) {
             std::string bytes = ReadText(file);
             // The first 100 bytes of the file are kept, and the rest of the first 4096 bytes is
             // overwritten, so the store opens on a broken schema.
             std::fill(bytes.begin() + 100, bytes.begin() + 4096, '\xff');
             WriteText(file, bytes);
         }},
    };
    // Each case uses its own member, 5001 then 5002, so only that member's set-aside file is
    // counted.
    int member = 5000;
    for (const Case& c : cases) {
        const std::string uid = std::to_string(++member);
        const fs::path file = StoreFile(folder, uid);
        store.Open(uid);
        ASSERT_TRUE(store.Message().AddSent({1, "2", "old"})) << c.name;
        store.Close();
        c.damage(file);
        const std::string damaged = ReadText(file);

        store.Open(uid);
        ASSERT_TRUE(store.Connection().IsOpen()) << c.name;
        EXPECT_TRUE(store.Message().AddSent({2, "2", "new"})) << c.name;
        EXPECT_EQ(store.Message().CountPages("2", 10), 1) << c.name;

        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(file.parent_path())) {
            if (entry.path().filename().string().starts_with("msg.db.corrupt-")) {
                aside.push_back(entry.path());
            }
        }
        ASSERT_EQ(aside.size(), 1u) << c.name;
        // The set-aside file holds the damaged bytes untouched, while msg.db is a fresh store with
        // all four tables.
        EXPECT_EQ(ReadText(aside[0]), damaged) << c.name;
        RawDb raw(file);
        EXPECT_EQ(Tables(raw), kTableStatements) << c.name;
    }
}

TEST_F(UserStoreTest, UpgradeOfAVersionZeroStoreAddsTheIndexesAndKeepsTheRows) {
    const fs::path file = StoreFile(folder, "1001");
    fs::create_directories(file.parent_path());
    {
        RawDb old(file);
        ASSERT_TRUE(old.Exec("PRAGMA encoding='UTF-16le';"));
        for (const auto& table : kTableStatements) {
            ASSERT_TRUE(old.Exec(table[1] + ";"));
        }
        // Values are given by position in the table's columns.
        ASSERT_TRUE(old.Exec("INSERT INTO history_1_3 VALUES (9, 100, 0, '2002', 'kept');"));
    }
    store.Open("1001");
    RawDb raw(file);
    EXPECT_EQ(Indexes(raw), kIndexes);
    EXPECT_EQ(raw.One("PRAGMA user_version"), std::to_string(LatestSchemaVersion()));
    EXPECT_EQ(Tables(raw), kTableStatements);
    EXPECT_TRUE(store.Message().HasId(9));
}

TEST_F(UserStoreTest, FailedUpgradeStepIsRolledBackAndTheStoreStillWorks) {
    const fs::path file = StoreFile(folder, "1001");
    fs::create_directories(file.parent_path());
    {
        // A view under an index's name makes the step fail after its first index.
        RawDb old(file);
        ASSERT_TRUE(old.Exec("CREATE VIEW LastChatTable_uid AS SELECT 1;"));
    }
    store.Open("1001");
    ASSERT_TRUE(store.Connection().IsOpen());
    RawDb raw(file);
    // user_version stays 0 and no index remains, so the index the step made first was rolled back
    // too. Writes still succeed.
    EXPECT_EQ(raw.One("PRAGMA user_version"), "0");
    EXPECT_EQ(Indexes(raw), Rows{});
    EXPECT_TRUE(store.Message().AddReceived({4, 100, "2002", "body"}));
    EXPECT_TRUE(store.Message().HasId(4));
}

TEST_F(UserStoreTest, ClosedStoreFailsEveryOperationQuietly) {
    // A file where the users folder belongs: the open fails even for root.
    WriteText(folder.Path() + "users", "x");
    store.Open("1001");
    ASSERT_FALSE(store.Connection().IsOpen());

    EXPECT_FALSE(store.Message().HasId(1));
    EXPECT_FALSE(store.Message().AddReceived({1, 100, "2002", "body"}));
    EXPECT_FALSE(store.Message().AddSent({100, "2002", "body"}));
    EXPECT_EQ(store.Message().CountPages("2002", 20), 0);
    EXPECT_TRUE(store.Message().LoadPage("2002", 20, 1).empty());
    std::vector<LastChatRecord> records;
    EXPECT_EQ(store.LastChat().LoadAll(records), 0);
    EXPECT_FALSE(store.LastChat().Add({100, "2002", "body", true}));
    EXPECT_FALSE(store.Aliase().Save("2002", "remark"));
    SearchCondition condition;
    condition.StateId = 11;
    // A copy taken before Load, to show that the failed Load leaves the caller's condition as it
    // was.
    const SearchCondition callers = condition;
    EXPECT_FALSE(store.Search().Load(condition));
    EXPECT_EQ(condition, callers);
    EXPECT_FALSE(store.Search().Save(condition));
}

namespace {

// Unlike the other file's Notes, the Date grows by position, the uid cycles through seven peers,
// and the body is bodyBytes copies of one letter. Notes(2, 3) gives ids 2, 3 and 4.
std::vector<ReceivedMessage> Notes(std::int32_t first, int count, size_t bodyBytes = 40) {
    std::vector<ReceivedMessage> notes;
    for (int i = 0; i < count; ++i) {
        notes.push_back({first + i, 1700000000 + i, std::to_string(10000 + i % 7),
                         std::string(bodyBytes, static_cast<char>('a' + i % 26))});
    }
    return notes;
}

}  // namespace

TEST_F(UserStoreTest, FetchedNotesAreStoredTogetherAndEachOnlyOnce) {
    store.Open("6001");
    std::vector<ReceivedMessage> added;
    // added holds only the notes stored by this call. After the second call it holds note 4 alone,
    // so each call replaces it rather than appending.
    ASSERT_TRUE(store.Message().StoreReceived(Notes(1, 3), added));
    EXPECT_EQ(added.size(), 3u);
    // A second fetch brings two of them again and one new note.
    ASSERT_TRUE(store.Message().StoreReceived(Notes(2, 3), added));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].id, 4);

    // Two fetch workers storing the same notes at once leave one row each.
    std::vector<ReceivedMessage> first;
    std::vector<ReceivedMessage> second;
    // Two threads store the same 500 notes at once. Their added lists together count 500, and the
    // table has 500 rows with no repeated id.
    std::thread other([&] { store.Message().StoreReceived(Notes(100, 500), second); });
    store.Message().StoreReceived(Notes(100, 500), first);
    other.join();
    EXPECT_EQ(first.size() + second.size(), 500u);
    RawDb raw(StoreFile(folder, "6001"));
    EXPECT_EQ(raw.One("SELECT count(*) FROM history_1_3 WHERE id >= 100"), "500");
    EXPECT_EQ(raw.One("SELECT count(DISTINCT id) FROM history_1_3"),
              raw.One("SELECT count(*) FROM history_1_3"));
}

TEST_F(UserStoreTest, ADamageFoundDuringUseIsMovedAsideAndTheWriteLandsInANewStore) {
    const fs::path file = StoreFile(folder, "6002");
    store.Open("6002");
    std::vector<ReceivedMessage> added;
    // 300 notes of 400-byte bodies make the file larger than 16 pages of 4096 bytes.
    ASSERT_TRUE(store.Message().StoreReceived(Notes(1, 300, 400), added));
    store.Close();
    // The schema page stays whole, so the store opens; the history's pages do not.
    std::string bytes = ReadText(file);
    ASSERT_GT(bytes.size(), 16u * 4096);
    // The first two pages stay whole, so the store opens, and every byte after them is
    // overwritten.
    std::fill(bytes.begin() + 2 * 4096, bytes.end(), '\xff');
    WriteText(file, bytes);
    store.Open("6002");
    ASSERT_TRUE(store.Connection().IsOpen());

    // The write meets the damage and still succeeds: the file is set aside and the note lands in a
    // new store.
    ASSERT_TRUE(store.Message().StoreReceived(Notes(1000, 1), added));
    EXPECT_EQ(added.size(), 1u);
    size_t aside = 0;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        const std::string name = entry.path().filename().string();
        // Counts only the set-aside main file, not the -wal or -shm files that may sit beside it.
        aside += name.starts_with("msg.db.corrupt-") && !name.ends_with("-wal") &&
                 !name.ends_with("-shm");
    }
    EXPECT_EQ(aside, 1u);
    // The new store has every table and the note that met the damage.
    RawDb raw(file);
    EXPECT_EQ(Tables(raw), kTableStatements);
    EXPECT_EQ(raw.One("SELECT id FROM history_1_3"), "1000");
}

TEST_F(UserStoreTest, TheHistoryIsTheMembersAlone) {
    const fs::path file = StoreFile(folder, "6003");
    store.Open("6003");
    ASSERT_TRUE(store.Message().AddSent({1, "2", "hello"}));
    const auto mode = [](const fs::path& path) {
        return fs::status(path).permissions() & fs::perms::all;
    };
    // The users folder and the member's folder are 0700. msg.db and its -wal and -shm files are
    // 0600.
    EXPECT_EQ(mode(file.parent_path().parent_path()), fs::perms::owner_all);
    EXPECT_EQ(mode(file.parent_path()), fs::perms::owner_all);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        const fs::path path = file.string() + suffix;
        ASSERT_TRUE(fs::exists(path));
        EXPECT_EQ(mode(path), fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST_F(UserStoreTest, AFileThatRefusedWritesAtOpenIsWrittenOnceItAllowsThem) {
    FaultyDisk disk;
    store.Open("6004");
    ASSERT_TRUE(store.Message().AddSent({1, "2", "before"}));
    // The fault applies from the next open, so reopening the same member gives a store that cannot
    // write.
    disk.Fail(folder.Path(), DiskFault::ReadOnlyOpens);
    store.Open("6004");
    // SQLite hands out a read-only handle without an error: the history still reads.
    ASSERT_TRUE(store.Connection().IsOpen());
    EXPECT_FALSE(store.Connection().IsWritable());
    EXPECT_EQ(store.Message().LoadPage("2", 10, 1).size(), 1u);
    EXPECT_FALSE(store.Message().AddSent({2, "2", "refused"}));

    disk.Heal();
    // After Heal, writes succeed again and the connection reports itself writable without another
    // Open. The refused row never reaches the file.
    EXPECT_TRUE(store.Message().AddSent({3, "2", "after"}));
    EXPECT_TRUE(store.Connection().IsWritable());
    RawDb raw(StoreFile(folder, "6004"));
    EXPECT_EQ(raw.Query("SELECT body FROM history_1_3 ORDER BY Date"),
              (Rows{{"before"}, {"after"}}));
}
