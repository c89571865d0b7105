/*
 * Tests the sqlite3x wrapper's connection, command and reader against a fixture database t.db
 * holding the row (7, 'x'). Failure runs an operation and reports the exception's type and text.
 * The first test compares these with the wrapper's message constants or with SQLite's own error
 * texts. The others read columns from one command twice and round-trip UTF-16 text through bound
 * parameters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "store/DatabaseError.h"
#include "store/Sqlite3xCommand.h"
#include "store/Sqlite3xConnection.h"
#include "store/Sqlite3xReader.h"
#include "store/tests/StoreTestSupport.h"

using namespace sqlite3x;

namespace {

class Sqlite3xTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The connection is opened by a UTF-16 path, and each test starts from the same one-row
        // table.
        db.open(std::filesystem::path(folder.Path() + "t.db").u16string());
        db.executenonquery(std::string("CREATE TABLE t (a INTEGER, b TEXT);"));
        db.executenonquery(std::string("INSERT INTO t VALUES (7, 'x');"));
    }

    TempFolder folder;
    sqlite3_connection db;
};

// What an operation threw: its type name and text.
std::pair<std::string, std::string> Failure(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const database_error& error) {
        return {"database_error", error.what()};
    } catch (const std::out_of_range& error) {
        return {"out_of_range", error.what()};
    }
    // An operation that throws nothing yields {"none", ""}, so a case that expects a failure fails
    // its check. Exceptions of any other type leave the test uncaught.
    return {"none", ""};
}

}  // namespace

TEST_F(Sqlite3xTest, FailuresCarryTheirTexts) {
    // Never opened, this connection has no handle; it serves the open and no-handle cases.
    sqlite3_connection closed;
    struct Case {
        const char* name;
        std::function<void()> operation;
        std::pair<std::string, std::string> expected;
    };
    const std::vector<Case> cases = {
        {"open in a missing folder",
         [&] { closed.open(u"/nonexistent-folder/x/t.db"); },
         {"database_error", kUnableToOpen}},
        {"run without a handle",
         [&] { closed.executenonquery(std::string("SELECT 1")); },
         {"database_error", kNotOpen}},
        {"integer query without a handle",
         [&] { closed.executeint(u"SELECT 1"); },
         {"database_error", kNotOpen}},
        {"integer query without a row",
         [&] { db.executeint(std::string("SELECT a FROM t WHERE a=0")); },
         {"database_error", kNothingToRead}},
        {"column beyond the result",
         [&] {
             sqlite3_command command(db, std::string("SELECT a, b FROM t"));
             sqlite3_reader reader = command.executereader();
             reader.read();
             // Column 2 of a two-column result is out_of_range, not a database_error.
             reader.getint(2);
         },
         {"out_of_range", kIndexOutOfRange}},
        {"access after close",
         [&] {
             sqlite3_command command(db, std::string("SELECT a FROM t"));
             sqlite3_reader reader = command.executereader();
             reader.read();
             reader.close();
             reader.getint(0);
         },
         {"database_error", kReaderClosed}},
        {"bad statement",
         [&] { db.executenonquery(u"SELEC 1"); },
         {"database_error", "near \"SELEC\": syntax error"}},
        {"bind beyond the parameters",
         [&] {
             sqlite3_command command(db, std::string("SELECT ?"));
             // The statement has a single parameter, so binding index 2 fails with SQLite's own
             // text.
             command.bind(2, 1);
         },
         {"database_error", "column index out of range"}},
        {"constraint on step",
         [&] {
             // The duplicate key fails when the statement is stepped, carrying SQLite's constraint
             // message.
             db.executenonquery(std::string("CREATE TABLE u (k PRIMARY KEY);"));
             db.executenonquery(std::string("INSERT INTO u VALUES (1);"));
             db.executenonquery(std::string("INSERT INTO u VALUES (1);"));
         },
         {"database_error", "UNIQUE constraint failed: u.k"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Failure(c.operation), c.expected) << c.name;
    }
}

TEST_F(Sqlite3xTest, ReadsColumnsAndRereadsAfterTheLastReaderCloses) {
    // The third column is always NULL, to check how a NULL reads as text.
    sqlite3_command command(db, u"SELECT a, b, NULL FROM t WHERE a=?");
    command.bind(1, std::int64_t{7});
    // Each pass's reader is destroyed at the end of the loop body, and the same bound command must
    // then yield its row again.
    for (int pass = 0; pass < 2; ++pass) {
        sqlite3_reader reader = command.executereader();
        ASSERT_TRUE(reader.read()) << pass;
        EXPECT_EQ(reader.getint(0), 7);
        EXPECT_EQ(reader.getint64(0), 7);
        EXPECT_EQ(reader.getstring16(1), u"x");
        // A NULL column reads back as an empty string.
        EXPECT_EQ(reader.getstring16(2), u"");
        EXPECT_FALSE(reader.read());
    }
}

TEST_F(Sqlite3xTest, BindsTextAsUtf16WithEmbeddedCharactersIntact) {
    const std::u16string text = u"中文 😀 '\"";
    sqlite3_command insert(db, std::string("INSERT INTO t VALUES (?, ?)"));
    // A negative int is bound, and it reads back as the same 64-bit value.
    insert.bind(1, -5);
    insert.bind(2, text);
    insert.executenonquery();
    sqlite3_command select(db, std::string("SELECT a, b FROM t WHERE b=?"));
    select.bind(1, text);
    sqlite3_reader reader = select.executereader();
    ASSERT_TRUE(reader.read());
    EXPECT_EQ(reader.getint64(0), -5);
    EXPECT_EQ(reader.getstring16(1), text);
}
