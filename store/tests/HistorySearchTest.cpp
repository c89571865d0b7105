// Finding messages in a real store: the full-text index, the index of one and two
// characters, and the scan that stands in for them (rows not yet indexed, stores without
// them); the indexes kept in step with every write, and the background build for a store
// that had history before the indexes.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "common/TextConv.h"
#include "store/DbSchemaUpgrade.h"
#include "store/HistoryGrams.h"
#include "store/HistoryIndex.h"
#include "store/HistorySchema.h"
#include "store/HistorySearch.h"
#include "store/Sqlite3xConnection.h"
#include "store/UserStore.h"
#include "store/tests/StoreTestSupport.h"
#include "tests/support/FaultyDisk.h"
#include "tests/support/PollUntil.h"

namespace {

std::string A(const std::string& utf8) {
    return Utf8ToAnsi(utf8);
}

// An excerpt as text with each match in brackets (UTF-8).
std::string Bracketed(const std::vector<ExcerptPart>& parts) {
    std::string text;
    for (const ExcerptPart& part : parts) {
        text += part.match ? "[" + AnsiToUtf8(part.text) + "]" : AnsiToUtf8(part.text);
    }
    return text;
}

// The stored bodies the hits have (as UTF-8), in the order found.
std::vector<std::string> Bodies(const HistorySearchResult& result) {
    std::vector<std::string> bodies;
    for (const HistorySearchHit& hit : result.hits) {
        bodies.push_back(AnsiToUtf8(hit.record.body));
    }
    return bodies;
}

// A store at version 1 (before the index) with `rows` received messages from 2002.
void MakeStoreFromBeforeTheIndex(const std::filesystem::path& file, int rows) {
    std::filesystem::create_directories(file.parent_path());
    RawDb old(file);
    ASSERT_TRUE(old.Exec("PRAGMA encoding='UTF-16le'; PRAGMA journal_mode=WAL;"));
    ASSERT_TRUE(old.Exec(std::string(kCreateHistoryTable) + "; PRAGMA user_version=1;"));
    ASSERT_TRUE(old.Exec("BEGIN;"));
    for (int i = 1; i <= rows; ++i) {
        ASSERT_TRUE(old.Exec("INSERT INTO history_1_3 VALUES (" + std::to_string(i) + ", " +
                             std::to_string(i) + ", 0, '2002', '旧消息记录 " + std::to_string(i) +
                             " 号');"));
    }
    ASSERT_TRUE(old.Exec("COMMIT;"));
}

class HistorySearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.Open("1001");
        ASSERT_TRUE(store.Connection().IsOpen());
    }

    HistorySearchResult Search(const std::string& utf8, const std::string& uid = "",
                               size_t limit = 200) {
        sqlite3x::sqlite3_connection db;
        db.open(store.Connection().Path());
        return SearchHistory(db, {A(utf8), uid, limit});
    }

    // The index holds exactly the rows of the history (one size record per row it holds)
    // and is sound in itself.
    void ExpectIndexMatchesHistory() {
        RawDb raw(std::filesystem::path(store.Connection().Path()));
        EXPECT_EQ(raw.Query("SELECT id FROM history_fts_docsize ORDER BY id"),
                  raw.Query("SELECT rowid FROM history_1_3 ORDER BY rowid"));
        EXPECT_TRUE(raw.Exec("INSERT INTO history_fts (history_fts) VALUES ('integrity-check');"));
    }

    // The same search on a copy of the store without the index of short texts, whose
    // searches read every row.
    HistorySearchResult FullScan(const std::string& utf8, const std::string& uid = "") {
        const std::filesystem::path copy = std::filesystem::path(folder.Path()) / "scan.db";
        std::filesystem::remove(copy);
        {
            RawDb from(std::filesystem::path(store.Connection().Path()));
            EXPECT_TRUE(from.Exec("VACUUM INTO '" + copy.string() + "';"));
        }
        {
            RawDb scan(copy);
            EXPECT_TRUE(scan.Exec("DROP TABLE history_grams; DROP TABLE history_grams_state;"));
        }
        sqlite3x::sqlite3_connection db;
        db.open(copy.u16string());
        return SearchHistory(db, {A(utf8), uid, 200});
    }

    // Rows written since the index of short texts was brought up to date, and rows gone.
    std::string GramsBehind() {
        RawDb raw(std::filesystem::path(store.Connection().Path()));
        return raw.One(
            "SELECT (SELECT count(*) FROM history_grams_new) || '/' || "
            "(SELECT count(*) FROM history_grams_gone)");
    }

    // Reopening the store brings the index of short texts up to date.
    void CatchUp() {
        store.Open("1001");
        store.IndexBuilder().Wait();
        EXPECT_EQ(GramsBehind(), "0/0");
        RawDb raw(std::filesystem::path(store.Connection().Path()));
        EXPECT_TRUE(
            raw.Exec("INSERT INTO history_grams (history_grams) VALUES ('integrity-check');"));
    }

    Rows IndexedRows() {
        RawDb raw(std::filesystem::path(store.Connection().Path()));
        return raw.Query("SELECT id FROM history_fts_docsize ORDER BY id");
    }

    TempFolder folder;
    UserStore store{folder.Path()};
};

}  // namespace

TEST_F(HistorySearchTest, FindsTextAsTypedNewestFirst) {
    const std::vector<std::tuple<std::int64_t, std::string, std::string>> rows = {
        {50, "3003", "你好"},
        {100, "2002", "你好，今天过得怎么样？"},
        {200, "2002", "Hello World from Beijing"},
        {300, "3003", "生日快乐😀🎂 see you"},
        {400, "3003", "He said \"quote\" and a*b-c NEAR d:e (x OR y) 100%_done"},
        {500, "2002", "<a href=\"http://www.example.com\" target=\"_blank\">链接</a> 地址"},
        {600, "2002", "1 &lt; 2 &amp;&amp; b&gt;a"},
    };
    for (const auto& [date, uid, body] : rows) {
        ASSERT_TRUE(store.Message().AddReceived({static_cast<int>(date), date, uid, A(body)}));
    }
    struct Case {
        std::string query;
        std::string uid;
        std::vector<std::string> bodies;
    };
    const std::string hello = "Hello World from Beijing";
    const std::string quoted = std::get<2>(rows[4]);
    const std::vector<Case> cases = {
        {"今天过得", "", {"你好，今天过得怎么样？"}},
        {"wORLD", "", {hello}},
        {"你好", "", {"你好，今天过得怎么样？", "你好"}},
        {"你好", "3003", {"你好"}},
        {"快乐😀", "", {std::get<2>(rows[3])}},
        {"😀🎂", "", {std::get<2>(rows[3])}},
        {"\"quote\"", "", {quoted}},
        {"a*b-c", "", {quoted}},
        {"NEAR d:e", "", {quoted}},
        {"x OR y", "", {quoted}},
        {"%_", "", {quoted}},
        {"\"", "", {quoted}},
        {"_", "", {quoted}},
        {"x OR", "2002", {}},
        {"链接", "", {std::get<2>(rows[5])}},
        {"1 < 2 && b>", "", {std::get<2>(rows[6])}},
        // Markup and entity names are no text of a message.
        {"href", "", {}},
        {"amp", "", {}},
        {"   ", "", {}},
    };
    for (const Case& c : cases) {
        const HistorySearchResult result = Search(c.query, c.uid);
        EXPECT_TRUE(result.ok) << c.query;
        EXPECT_FALSE(result.indexing) << c.query;
        EXPECT_EQ(Bodies(result), c.bodies) << c.query << " in " << c.uid;
    }
}

TEST_F(HistorySearchTest, HitsCarryTheRowAndTheirTextWithTheMatchMarkedAndEscaped) {
    ASSERT_TRUE(store.Message().AddSent({700, "2002", A("看 &lt;b&gt;粗体&lt;/b&gt; 吧")}));
    const HistorySearchResult result = Search("粗体");
    ASSERT_EQ(result.hits.size(), 1u);
    const HistorySearchHit& hit = result.hits[0];
    EXPECT_EQ(hit.record.rowid, 1);
    EXPECT_EQ(hit.record.id, 0);
    EXPECT_TRUE(hit.record.IsSendto);
    EXPECT_EQ(hit.record.uid, "2002");
    EXPECT_EQ(hit.record.Date, 700);
    EXPECT_EQ(AnsiToUtf8(hit.text), "看 <b>粗体</b> 吧");
    EXPECT_EQ(hit.excerpt, (std::vector<ExcerptPart>{
                               {A("看 <b>"), false}, {A("粗体"), true}, {A("</b> 吧"), false}}));
}

// Stored bodies, among them texts of one and two characters and matches at the very end.
const std::vector<std::pair<std::string, std::string>> kShortTextRows = {
    {"2002", "你好"},
    {"3003", "好"},
    {"2002", "我说你好"},
    {"3003", "Hello World"},
    {"2002", "HELLO"},
    {"3003", "生日快乐😀🎂"},
    {"2002", "1 &lt; 2 &amp;&amp; b&gt;a"},
    {"3003", "<a href=\"http://www.example.com\">链接</a>"},
    {"2002", "100%_done \\ ok"},
    {"3003", "今天很好，你呢"},
};

TEST_F(HistorySearchTest, OneAndTwoCharactersFindWhatAFullScanFinds) {
    // The open's index build first ends, so that it cannot take in some of the rows below
    // when its thread starts late (on a loaded machine).
    store.IndexBuilder().Wait();
    for (size_t i = 0; i < kShortTextRows.size(); ++i) {
        const auto& [uid, body] = kShortTextRows[i];
        ASSERT_TRUE(store.Message().AddReceived(
            {static_cast<int>(i + 1), static_cast<std::int64_t>(100 * (i + 1)), uid, A(body)}));
    }
    struct Case {
        std::string query;
        std::string uid;
        std::vector<std::string> bodies;
    };
    const auto row = [](size_t i) { return kShortTextRows[i].second; };
    const std::vector<Case> cases = {
        {"你好", "", {row(2), row(0)}},
        {"好", "", {row(9), row(2), row(1), row(0)}},
        {"好", "3003", {row(9), row(1)}},
        {"呢", "", {row(9)}},
        {"lo", "", {row(4), row(3)}},
        {"W", "", {row(3)}},
        {"😀", "", {row(5)}},
        {"😀🎂", "", {row(5)}},
        {"🎂", "", {row(5)}},
        {"<", "", {row(6)}},
        {"&", "", {row(6)}},
        {"&&", "", {row(6)}},
        {"%_", "", {row(8)}},
        {"\\", "", {row(8)}},
        {"链", "", {row(7)}},
        // Markup and entity names are no text of a message.
        {"hr", "", {}},
        {"am", "", {}},
        {"鲸", "", {}},
        {"鲸鱼", "", {}},
        {"你", "3003", {row(9)}},
    };
    const auto expectFound = [&](const char* when) {
        for (const Case& c : cases) {
            const HistorySearchResult result = Search(c.query, c.uid);
            EXPECT_TRUE(result.ok) << c.query;
            EXPECT_FALSE(result.indexing) << c.query;
            EXPECT_EQ(Bodies(result), c.bodies) << when << ": " << c.query << " in " << c.uid;
            EXPECT_EQ(Bodies(result), Bodies(FullScan(c.query, c.uid))) << when << ": " << c.query;
        }
    };
    // Rows written since the last catch-up are read as they are.
    ASSERT_EQ(GramsBehind(), std::to_string(kShortTextRows.size()) + "/0");
    expectFound("rows not yet indexed");
    CatchUp();
    expectFound("indexed");
    // Found through the index itself.
    RawDb raw(std::filesystem::path(store.Connection().Path()));
    EXPECT_EQ(raw.Query("SELECT rowid FROM history_grams WHERE history_grams MATCH '" +
                        GramTerm(u"\u4f60\u597d") + "' ORDER BY rowid"),
              (Rows{{"1"}, {"3"}}));
}

TEST_F(HistorySearchTest, TheIndexOfShortTextsFollowsEveryWrite) {
    for (int i = 1; i <= 6; ++i) {
        ASSERT_TRUE(store.Message().AddReceived(
            {i, 100 * i, "2002", A("第" + std::to_string(i) + "句 再见")}));
    }
    CatchUp();
    // A deleted row, a changed body, the newest row deleted and its number given out again,
    // and a new row.
    store.Message().RemoveById(2);
    RawDb raw(std::filesystem::path(store.Connection().Path()));
    ASSERT_TRUE(raw.Exec("UPDATE history_1_3 SET body = '第3句 晚安' WHERE id = 3;"));
    store.Message().RemoveById(6);
    ASSERT_TRUE(store.Message().AddReceived({7, 700, "2002", A("第7句 再见")}));
    ASSERT_EQ(raw.One("SELECT rowid FROM history_1_3 WHERE id = 7"), "6");
    ASSERT_TRUE(store.Message().AddSent({800, "3003", A("晚安")}));

    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"再见", {"第7句 再见", "第5句 再见", "第4句 再见", "第1句 再见"}},
        {"晚安", {"晚安", "第3句 晚安"}},
        {"6", {}},
        {"7", {"第7句 再见"}},
        {"2", {}},
        {"3", {"第3句 晚安"}},
    };
    const auto expectFound = [&](const char* when) {
        for (const auto& [query, bodies] : cases) {
            EXPECT_EQ(Bodies(Search(query)), bodies) << when << ": " << query;
            EXPECT_EQ(Bodies(Search(query)), Bodies(FullScan(query))) << when << ": " << query;
        }
    };
    EXPECT_EQ(GramsBehind(), "3/3");
    expectFound("before the catch-up");
    CatchUp();
    expectFound("after the catch-up");
    EXPECT_EQ(raw.Query("SELECT rowid FROM history_grams WHERE history_grams MATCH '" +
                        GramTerm(u"7") + "'"),
              Rows{{"6"}});
}

TEST(HitExcerptTest, CutsLongTextsAroundTheFirstMatchAndGivesEveryMatchShown) {
    struct Case {
        std::string text;
        std::string needle;
        std::string excerpt;
    };
    const std::vector<Case> cases = {
        {"xAbyab", "ab", "x[Ab]y[ab]"},
        {std::string(30, 'x') + "ab" + std::string(60, 'y'), "ab",
         "…" + std::string(16, 'x') + "[ab]" + std::string(46, 'y') + "…"},
        {"<ab>", "ab", "<[ab]>"},
        {"ab", "ab", "[ab]"},
        {"好的好的", "的好", "好[的好]的"},
        {"no match", "ab", ""},
        {"text", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bracketed(HitExcerpt(A(c.text), A(c.needle))), c.excerpt) << c.text;
    }
}

TEST_F(HistorySearchTest, TheIndexFollowsEveryInsertAndDelete) {
    for (int i = 1; i <= 30; ++i) {
        ASSERT_TRUE(store.Message().AddReceived(
            {i, 1000 + i, i % 2 ? "2002" : "3003", A("消息编号 " + std::to_string(i) + " 完")}));
    }
    ASSERT_TRUE(store.Message().AddSent({2000, "2002", A("我发的消息编号")}));
    EXPECT_EQ(Search("消息编号").hits.size(), 31u);
    store.Message().RemoveById(7);
    store.Message().RemoveByUid("3003");
    EXPECT_EQ(Bodies(Search("编号 7 完")), std::vector<std::string>{});
    EXPECT_EQ(Search("消息编号").hits.size(), 15u);
    ExpectIndexMatchesHistory();
}

TEST_F(HistorySearchTest, AStoreFromBeforeTheIndexIsIndexedInTheBackground) {
    // A store at version 1 with more rows than one build step takes.
    const int rows = 2 * HistoryIndexBuilder::kRowsPerStep + 100;
    const auto file = StoreFile(folder, "1002");
    MakeStoreFromBeforeTheIndex(file, rows);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    store.IndexBuilder().SetStepGate([released] { released.wait(); });
    store.Open("1002");
    ASSERT_TRUE(store.IndexBuilder().Running());

    // While nothing is indexed yet the old rows are still found, and the search says why
    // it is slow; rows written meanwhile are indexed by the store's triggers.
    ASSERT_TRUE(store.Message().AddSent({rows + 1, "2002", A("新消息记录 号")}));
    store.Message().RemoveById(1);
    EXPECT_EQ(IndexedRows(), Rows{{std::to_string(rows + 1)}});
    HistorySearchResult during = Search("记录 1 号");
    EXPECT_TRUE(during.indexing);
    EXPECT_EQ(Bodies(during), std::vector<std::string>{});
    during = Search("记录 2 号");
    EXPECT_TRUE(during.indexing);
    EXPECT_EQ(Bodies(during), std::vector<std::string>{"旧消息记录 2 号"});
    size_t with99 = 0;
    for (int i = 2; i <= rows; ++i) {
        with99 += std::to_string(i).find("99") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(Search("99", "", rows).hits.size(), with99);
    // The newest hits are told first, while the older rows are still being read.
    std::vector<HistorySearchResult> told;
    sqlite3x::sqlite3_connection reader;
    reader.open(store.Connection().Path());
    const HistorySearchResult all =
        SearchHistory(reader, {A("消息记录"), "", 5000},
                      [&](const HistorySearchResult& sofar) { told.push_back(sofar); });
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told[0].complete);
    EXPECT_EQ(Bodies(told[0]), std::vector<std::string>{"新消息记录 号"});
    EXPECT_TRUE(all.complete);
    EXPECT_EQ(all.hits.size(), static_cast<size_t>(rows));

    release.set_value();
    store.IndexBuilder().Wait();
    const HistorySearchResult after = Search("消息记录", "", rows + 10);
    EXPECT_FALSE(after.indexing);
    EXPECT_EQ(after.hits.size(), static_cast<size_t>(rows));
    EXPECT_EQ(AnsiToUtf8(after.hits.front().record.body), "新消息记录 号");
    EXPECT_EQ(Bodies(Search("记录 2 号")), std::vector<std::string>{"旧消息记录 2 号"});
    EXPECT_EQ(Search("99", "", rows).hits.size(), with99);
    ExpectIndexMatchesHistory();
    // Found through the index itself, not by the scan.
    RawDb raw(file);
    EXPECT_EQ(raw.One("SELECT count(*) FROM history_fts WHERE history_fts MATCH '\"消息记录\"'"),
              std::to_string(rows));
    EXPECT_EQ(raw.One("SELECT count(*) FROM history_grams WHERE history_grams MATCH '" +
                      GramTerm(u"\u53f7") + "'"),
              std::to_string(rows));
    EXPECT_EQ(raw.One("SELECT count(*) FROM history_grams_new"), "0");
}

// The file refuses writes when the member logs in, or the disk fills during the build; it
// takes writes again while the client runs, and the build goes on without a new login.
TEST(HistoryIndexBuildTest, GoesOnOnceTheStoreTakesWritesAgain) {
    for (const DiskFault fault : {DiskFault::ReadOnlyOpens, DiskFault::Full}) {
        SCOPED_TRACE(fault == DiskFault::Full ? "full disk" : "read-only file");
        FaultyDisk disk;
        TempFolder folder;
        const auto file = StoreFile(folder, "1003");
        MakeStoreFromBeforeTheIndex(file, HistoryIndexBuilder::kRowsPerStep + 100);
        UserStore store(folder.Path());
        store.IndexBuilder().SetRetryInterval(std::chrono::milliseconds(20));
        std::promise<void> faulty;
        std::shared_future<void> made = faulty.get_future().share();
        std::atomic<int> steps = 0;
        store.IndexBuilder().SetStepGate([made, &steps] {
            ++steps;
            made.wait();
        });
        if (fault == DiskFault::ReadOnlyOpens) {
            disk.Fail(folder.Path(), fault);
        }
        store.Open("1003");
        if (fault == DiskFault::Full) {
            disk.Fail(folder.Path(), fault);
        }
        faulty.set_value();
        // Whatever is written meanwhile fails, the build's first step too (it comes again).
        EXPECT_FALSE(store.Message().AddSent({1, "2002", A("写不进去")}));
        if (fault == DiskFault::Full) {
            ASSERT_TRUE(PollUntil([&] { return steps >= 2; }, std::chrono::seconds(60)));
        }
        disk.Heal();
        // The first write that the file takes again: the index comes with it.
        ASSERT_TRUE(store.Message().AddSent({2, "2002", A("又能写了")}));
        ASSERT_TRUE(PollUntil(
            [&] {
                RawDb raw(file);
                return raw.One("SELECT low FROM history_fts_state") ==
                       std::to_string(kEveryRowIndexed);
            },
            std::chrono::seconds(60)));
        store.Close();
        RawDb raw(file);
        EXPECT_EQ(raw.One("SELECT count(*) FROM history_fts_docsize"),
                  std::to_string(HistoryIndexBuilder::kRowsPerStep + 101));
    }
}
