/*
 * Tests the tables a UserStore opened for member 1001 hands out: Message for the history, Aliase
 * for contact remarks, LastChat and Search. They check paging, ordering, removal by id and uid,
 * upserts and defaults. They also check that non-ASCII text and quote characters are stored and
 * matched unchanged. AddRows fills a peer's history in reverse time order, so each check shows an
 * order the table imposes, not the order of insertion.
 */
#include <gtest/gtest.h>

#include "common/TextConv.h"
#include "store/IContactWnd.h"
#include "store/UserStore.h"
#include "store/tests/StoreTestSupport.h"

namespace {

// A comparable form of HistoryRecord, with IsSendto as an int.
struct HistoryRow {
    std::int32_t id;
    std::int64_t Date;
    std::int32_t IsSendto;
    std::string uid;
    std::string body;
    bool operator==(const HistoryRow&) const = default;
};

// The records without their row numbers, which the tests do not choose.
std::vector<HistoryRow> RowsOf(const std::vector<HistoryRecord>& records) {
    std::vector<HistoryRow> rows;
    for (const HistoryRecord& r : records) {
        rows.push_back({r.id, r.Date, r.IsSendto ? 1 : 0, r.uid, r.body});
    }
    return rows;
}

// Records each ApplyAlias call in order, so what LoadAll delivers can be compared as a list.
class AliasSink : public IContactWnd {
public:
    void ApplyAlias(const std::string& uid, const std::string& truename) override {
        aliases.emplace_back(uid, truename);
    }
    std::vector<std::pair<std::string, std::string>> aliases;
};

class TableTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.Open("1001");
        ASSERT_TRUE(store.Connection().IsOpen());
    }

    // Received rows 1..n for the peer, Date = 1000 + row, stored in reverse time order.
    void AddRows(const std::string& uid, int n) {
        // AddRows(uid, 3) adds rows 3, 2 and 1, with Dates 1003, 1002 and 1001.
        for (int row = n; row >= 1; --row) {
            ASSERT_TRUE(
                store.Message().AddReceived({row, 1000 + row, uid, "m" + std::to_string(row)}));
        }
    }

    TempFolder folder;
    UserStore store{folder.Path()};
};

}  // namespace

TEST_F(TableTest, CountPagesRoundsUp) {
    struct Case {
        int rows;
        int pageSize;
        int pages;
    };
    // The uid is named by the row count. 21 rows at page size 20 give 2 pages, and a page size of
    // 0 gives 0 pages.
    const std::vector<Case> cases = {{0, 20, 0}, {20, 20, 1}, {21, 20, 2}, {21, 0, 0}};
    for (const Case& c : cases) {
        const std::string uid = "peer" + std::to_string(c.rows);
        AddRows(uid, c.rows);
        EXPECT_EQ(store.Message().CountPages(uid, c.pageSize), c.pages)
            << c.rows << " rows, page size " << c.pageSize;
    }
}

TEST_F(TableTest, LoadPageDeliversTheRowsOfThePageInAscendingTime) {
    AddRows("2002", 25);
    AddRows("3003", 3);
    std::vector<HistoryRow> expected;
    for (int row = 21; row <= 25; ++row) {
        expected.push_back({row, 1000 + row, 0, "2002", "m" + std::to_string(row)});
    }
    // Page 2 of size 20 over 25 rows holds rows 21 to 25 in ascending time. Page 3 is empty, and
    // the other peer's rows do not count.
    EXPECT_EQ(RowsOf(store.Message().LoadPage("2002", 20, 2)), expected);
    EXPECT_TRUE(store.Message().LoadPage("2002", 20, 3).empty());
    EXPECT_EQ(store.Message().LoadPage("2002", 20, 1).size(), 20u);
}

TEST_F(TableTest, LoadLatestDeliversTheNewestRowsOfThePeerOldestFirst) {
    AddRows("2002", 25);
    AddRows("3003", 3);
    // The sent row shares Date 1025 with row 25. The newest 10 rows are therefore m17 to m25 and
    // then this row, which was added later.
    ASSERT_TRUE(store.Message().AddSent({1025, "2002", "same second, later"}));
    const std::vector<HistoryRecord> rows = store.Message().LoadLatest("2002", 10);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.front().body, "m17");
    EXPECT_EQ(rows[8].body, "m25");
    EXPECT_EQ(rows.back().body, "same second, later");
    EXPECT_EQ(store.Message().LoadLatest("3003", 10).size(), 3u);
    EXPECT_TRUE(store.Message().LoadLatest("4004", 10).empty());
}

TEST_F(TableTest, SentAndReceivedRowsReadBackWithTheirDirectionAndId) {
    // A Date beyond the 32-bit range is stored intact. The sent row reads back with id 0, and the
    // received row keeps its negative id.
    ASSERT_TRUE(store.Message().AddSent({5000000000LL, "2002", "sent"}));
    ASSERT_TRUE(store.Message().AddReceived({-77, 5000000001LL, "2002", "received"}));
    EXPECT_EQ(RowsOf(store.Message().LoadPage("2002", 10, 1)),
              (std::vector<HistoryRow>{{0, 5000000000LL, 1, "2002", "sent"},
                                       {-77, 5000000001LL, 0, "2002", "received"}}));
    EXPECT_TRUE(store.Message().HasId(-77));
    EXPECT_FALSE(store.Message().HasId(78));
}

TEST_F(TableTest, RemoveByIdAndByUidDeleteOnlyTheirRows) {
    AddRows("2002", 3);
    AddRows("3003", 2);
    // Both peers had a row with id 2, and removing by id drops each of them: 2002 keeps 2 rows and
    // 3003 keeps 1.
    store.Message().RemoveById(2);
    EXPECT_FALSE(store.Message().HasId(2));
    EXPECT_EQ(store.Message().LoadPage("2002", 10, 1).size(), 2u);
    EXPECT_EQ(store.Message().LoadPage("3003", 10, 1).size(), 1u);
    store.Message().RemoveByUid("2002");
    EXPECT_EQ(store.Message().CountPages("2002", 10), 0);
    EXPECT_EQ(store.Message().LoadPage("3003", 10, 1).size(), 1u);
}

TEST_F(TableTest, RemarkSavedTwiceKeepsOneRowWithTheLastName) {
    // Insert refuses a uid that already has a remark, while Save replaces it. LoadAll without a
    // sink returns false.
    EXPECT_TRUE(store.Aliase().Insert("123", "A"));
    EXPECT_FALSE(store.Aliase().Insert("123", "B"));
    EXPECT_TRUE(store.Aliase().Save("123", "B"));
    EXPECT_TRUE(store.Aliase().Save("456", "C"));
    AliasSink sink;
    EXPECT_TRUE(store.Aliase().LoadAll(&sink));
    EXPECT_EQ(sink.aliases,
              (std::vector<std::pair<std::string, std::string>>{{"123", "B"}, {"456", "C"}}));
    EXPECT_FALSE(store.Aliase().LoadAll(nullptr));

    EXPECT_TRUE(store.Aliase().RemoveByUid("123"));
    AliasSink after;
    store.Aliase().LoadAll(&after);
    EXPECT_EQ(after.aliases, (std::vector<std::pair<std::string, std::string>>{{"456", "C"}}));
}

TEST_F(TableTest, LastChatKeepsOneRowPerPeerNewestFirst) {
    ASSERT_TRUE(store.LastChat().Add({100, "2002", "first", true}));
    ASSERT_TRUE(store.LastChat().Add({300, "3003", "other", false}));
    ASSERT_TRUE(store.LastChat().Add({200, "2002", "second", true}));
    // The placeholder record shows that LoadAll appends. It returns 2: one row per peer, the
    // newest Date first, and 2002's second Add replaced its first.
    std::vector<LastChatRecord> records(1);  // LoadAll appends
    EXPECT_EQ(store.LastChat().LoadAll(records), 2);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].uid, "3003");
    EXPECT_EQ(records[1].Date, 300);
    EXPECT_FALSE(records[1].IsReaded);
    EXPECT_EQ(records[2].uid, "2002");
    EXPECT_EQ(records[2].Date, 200);
    EXPECT_EQ(records[2].body, "second");
    EXPECT_TRUE(records[2].IsSendto);
    EXPECT_TRUE(records[2].IsReaded);

    EXPECT_TRUE(store.LastChat().RemoveByUid("3003"));
    std::vector<LastChatRecord> left;
    EXPECT_EQ(store.LastChat().LoadAll(left), 1);
}

TEST_F(TableTest, SearchConditionStartsFromItsDefaultsAndKeepsOneRow) {
    SearchCondition condition;
    // With no saved row, Load returns false, and the condition compares equal to these values.
    EXPECT_FALSE(store.Search().Load(condition));
    EXPECT_EQ(condition, (SearchCondition{18, 99, 140, 230, 0, 0, 0}));

    // Saving twice keeps one row holding the last values, as the raw count of 1 confirms.
    ASSERT_TRUE(store.Search().Save({20, 30, 150, 180, 11, 1101, 1}));
    ASSERT_TRUE(store.Search().Save({25, 35, 160, 190, 12, 1201, 0}));
    EXPECT_TRUE(store.Search().Load(condition));
    EXPECT_EQ(condition, (SearchCondition{25, 35, 160, 190, 12, 1201, 0}));
    RawDb raw(StoreFile(folder, "1001"));
    EXPECT_EQ(raw.One("SELECT count(*) FROM search_condition"), "1");

    store.Search().Clear();
    SearchCondition untouched;
    // After Clear there is again no row, and the condition stays equal to a default-constructed
    // one.
    EXPECT_FALSE(store.Search().Load(untouched));
    EXPECT_EQ(untouched, SearchCondition{});
}

TEST_F(TableTest, ChineseAndEmojiRoundTripUnchangedAndAreStoredAsUnicode) {
    const std::string utf8 = "你好，世界 <b>😀</b> 𠀀";
    // The text is converted from UTF-8, and the result must differ from it, so the check covers
    // the conversion.
    const std::string text = Utf8ToAnsi(utf8);
    ASSERT_NE(text, utf8);
    ASSERT_TRUE(store.Message().AddReceived({1, 100, text, text}));
    ASSERT_TRUE(store.Aliase().Save(text, text));
    ASSERT_TRUE(store.LastChat().Add({100, text, text, true}));

    const std::vector<HistoryRecord> history = store.Message().LoadPage(text, 10, 1);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].uid, text);
    EXPECT_EQ(history[0].body, text);
    AliasSink aliases;
    store.Aliase().LoadAll(&aliases);
    EXPECT_EQ(aliases.aliases, (std::vector<std::pair<std::string, std::string>>{{text, text}}));
    std::vector<LastChatRecord> chats;
    store.LastChat().LoadAll(chats);
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(chats[0].body, text);

    RawDb raw(StoreFile(folder, "1001"));
    // The raw file holds the UTF-8 form, while the table hands back the converted text it was
    // given.
    EXPECT_EQ(raw.One("SELECT body FROM history_1_3"), utf8);
    EXPECT_EQ(raw.One("SELECT truename FROM contact_aliases_1_0"), utf8);
}

TEST_F(TableTest, QuotesInUidsAndTextsAreStoredAndMatchedLiterally) {
    // A uid and body made of quote characters must match only themselves, in counts, loads and
    // removals.
    const std::string hostile = "1' OR '1'='1";
    AddRows("2002", 2);
    ASSERT_TRUE(store.Message().AddSent({5, hostile, hostile}));
    ASSERT_TRUE(store.Aliase().Save(hostile, hostile));
    ASSERT_TRUE(store.Aliase().Save("2002", "x"));
    ASSERT_TRUE(store.LastChat().Add({5, hostile, hostile, true}));
    ASSERT_TRUE(store.LastChat().Add({6, "2002", "y", true}));

    // A page size of 1 over the one row stored for this uid gives exactly 1 page.
    EXPECT_EQ(store.Message().CountPages(hostile, 1), 1);
    const std::vector<HistoryRecord> rows = store.Message().LoadPage(hostile, 10, 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].body, hostile);

    store.Message().RemoveByUid(hostile);
    EXPECT_TRUE(store.Aliase().RemoveByUid(hostile));
    EXPECT_TRUE(store.LastChat().RemoveByUid(hostile));
    RawDb raw(StoreFile(folder, "1001"));
    // After the removals, each table still holds exactly the rows of 2002.
    EXPECT_EQ(raw.Query("SELECT uid FROM history_1_3"), (Rows{{"2002"}, {"2002"}}));
    EXPECT_EQ(raw.Query("SELECT uid FROM contact_aliases_1_0"), Rows{{"2002"}});
    EXPECT_EQ(raw.Query("SELECT uid FROM LastChatTable"), Rows{{"2002"}});
}
