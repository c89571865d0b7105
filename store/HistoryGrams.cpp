/*
 * Builds and keeps up the index of one- and two-character texts. The schema statements create a
 * contentless FTS5 table, a one-row state table holding `low`, and two change lists that triggers
 * on history_1_3 fill. Each IndexGrams call empties the lists and indexes older rows in one
 * transaction: gone rows are forgotten first, new rows are taken in only once nothing is left to
 * forget, then one batch below `low` is indexed. GramTerms makes the terms written for a body and
 * GramTerm the single term a search looks up; both fold characters the same way, so they match.
 */
#include "store/HistoryGrams.h"

#include <algorithm>

#include "store/Sqlite3xCommand.h"
#include "store/Sqlite3xConnection.h"
#include "store/Sqlite3xReader.h"

using sqlite3x::sqlite3_command;
using sqlite3x::sqlite3_connection;
using sqlite3x::sqlite3_reader;

namespace {

constexpr const char* kState = "history_grams_state";
// The triggers compare a row number against this subquery: only rows at or above the current low
// reach the change lists, and rows below it wait for IndexRowsFromBefore.
constexpr const char* kIndexed = "(SELECT low FROM history_grams_state)";

// The code points of UTF-16 text (a lone surrogate stands for itself), A-Z folded.
std::vector<char32_t> FoldedCharacters(std::u16string_view text) {
    std::vector<char32_t> characters;
    characters.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // For example, the pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and
            // the index moves past the low surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= u'A' && c <= u'Z') {
            c += u'a' - u'A';
        }
        characters.push_back(c);
    }
    return characters;
}

void AppendHex(std::string& out, char32_t c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    char digits[8];
    int count = 0;
    // The do-while writes one digit even for code point 0. Digits are collected lowest first and
    // written back reversed, so 0x4E2D gives "4e2d". Eight slots hold any 32-bit value.
    do {
        digits[count++] = kDigits[c & 0xF];
        c >>= 4;
    } while (c != 0);
    while (count > 0) {
        out += digits[--count];
    }
}

// The terms use the letters and digits the "ascii" tokenizer keeps: "u" and the code point
// in hexadecimal for a character, "b", one code point, "x" and the other for a pair.
std::string Term(char32_t first) {
    std::string term = "u";
    AppendHex(term, first);
    return term;
}

// "ab" gives "b61x62". The "x" keeps pairs apart, because the hex parts vary in length.
std::string Term(char32_t first, char32_t second) {
    std::string term = "b";
    AppendHex(term, first);
    term += 'x';
    AppendHex(term, second);
    return term;
}

// Terms are ASCII only, so widening byte by byte gives the same text as UTF-16 for binding.
std::u16string Wide(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
}

// Tells the index a row's terms: to take them in, or (`forget`) to forget them. One
// statement serves a whole step.
class TermWriter {
public:
    // A contentless table forgets a row only through this 'delete' form, given exactly the terms
    // the row was indexed with. That is why a gone row keeps its old body.
    TermWriter(sqlite3_connection& db, bool forget)
        : command_(
              db, std::string(forget ? "INSERT INTO history_grams (history_grams, rowid, "
                                       "grams) VALUES ('delete', ?, ?)"
                                     : "INSERT INTO history_grams (rowid, grams) VALUES (?, ?)")) {}

    void Write(std::int64_t row, std::u16string_view body) {
        command_.bind(1, row);
        command_.bind(2, Wide(GramTerms(body)));
        command_.executenonquery();
    }

private:
    sqlite3_command command_;
};

// The rows the triggers set aside as gone, told to the index with the terms they had.
void ForgetGoneRows(sqlite3_connection& db, int rows) {
    sqlite3_command gone(db, std::string("SELECT seq, row, body FROM history_grams_gone "
                                         "ORDER BY seq LIMIT ?"));
    gone.bind(1, rows);
    // If nothing was read, last stays -1, so the delete below matches none of the positive seq
    // numbers SQLite assigns.
    std::int64_t last = -1;
    {
        TermWriter forget(db, true);
        sqlite3_reader reader = gone.executereader();
        while (reader.read()) {
            last = reader.getint64(0);
            forget.Write(reader.getint64(1), reader.getstring16(2));
        }
    }
    // seq grows in insertion order and the read took the lowest ones, so exactly the rows just
    // forgotten are removed.
    sqlite3_command done(db, std::string("DELETE FROM history_grams_gone WHERE seq <= ?"));
    done.bind(1, last);
    done.executenonquery();
}

void IndexNewRows(sqlite3_connection& db, int rows) {
    sqlite3_command added(db, std::string("SELECT n.row, h.body FROM history_grams_new n JOIN "
                                          "history_1_3 h ON h.rowid = n.row ORDER BY n.row "
                                          "LIMIT ?"));
    added.bind(1, rows);
    // If nothing was read, last stays kEveryRowIndexed, the lowest 64-bit value, so the delete
    // below reaches no row above it.
    std::int64_t last = kEveryRowIndexed;
    {
        TermWriter add(db, false);
        sqlite3_reader reader = added.executereader();
        while (reader.read()) {
            last = reader.getint64(0);
            add.Write(last, reader.getstring16(1));
        }
    }
    // Rows were read in ascending order, so every row up to the last one taken is now in the
    // index.
    sqlite3_command done(db, std::string("DELETE FROM history_grams_new WHERE row <= ?"));
    done.bind(1, last);
    done.executenonquery();
}

void IndexRowsFromBefore(sqlite3_connection& db, int rows) {
    const std::int64_t low = ReadIndexLow(db, kState);
    if (low == kEveryRowIndexed) {
        return;
    }
    // Example: with low 10000, rows 2000 and rowids 1 to 9999, next is 8000 and rows 8000 to 9999
    // are indexed. With no rows below low, next is kEveryRowIndexed, the range is empty and the
    // mark below ends the build.
    const std::int64_t next = NextIndexLow(db, low, rows);
    sqlite3_command older(db, std::string("SELECT rowid, body FROM history_1_3 WHERE rowid >= ? "
                                          "AND rowid < ?"));
    older.bind(1, next);
    older.bind(2, low);
    {
        TermWriter add(db, false);
        sqlite3_reader reader = older.executereader();
        while (reader.read()) {
            add.Write(reader.getint64(0), reader.getstring16(1));
        }
    }
    // Lowering low also brings the rows just indexed under the triggers, so a later change to them
    // reaches the change lists.
    sqlite3_command mark(db, std::string("UPDATE history_grams_state SET low = ?"));
    mark.bind(1, next);
    mark.executenonquery();
}

}  // namespace

// The state row is inserted before the triggers that read it. It holds one past the highest rowid,
// or kEveryRowIndexed for an empty table. With rows up to 500, low is 501 and rows 1 to 500 wait
// for IndexRowsFromBefore.
std::vector<std::string> HistoryGramStatements() {
    const std::string indexed = kIndexed;
    // A row still in history_grams_new was never given to the index, so only a row that was
    // indexed is set aside with the body it was indexed with.
    const std::string setAside =
        "INSERT INTO history_grams_gone (row, body) SELECT old.rowid, old.body WHERE NOT EXISTS "
        "(SELECT 1 FROM history_grams_new WHERE row = old.rowid);";
    return {
        "CREATE VIRTUAL TABLE history_grams USING fts5(grams, content='', detail=none, "
        "columnsize=0, tokenize='ascii');",
        "CREATE TABLE history_grams_state (low INTEGER NOT NULL);",
        std::string("INSERT INTO history_grams_state (low) SELECT coalesce(max(rowid) + 1, ") +
            kEveryRowIndexedSql + ") FROM history_1_3;",
        "CREATE TABLE history_grams_new (row INTEGER PRIMARY KEY);",
        "CREATE TABLE history_grams_gone (seq INTEGER PRIMARY KEY, row INTEGER NOT NULL, body "
        "TEXT);",
        "CREATE TRIGGER history_grams_insert AFTER INSERT ON history_1_3 WHEN new.rowid >= " +
            indexed +
            " BEGIN INSERT OR IGNORE INTO history_grams_new (row) VALUES (new.rowid); END;",
        // A row not indexed yet has no terms to forget.
        "CREATE TRIGGER history_grams_delete AFTER DELETE ON history_1_3 WHEN old.rowid >= " +
            indexed + " BEGIN " + setAside +
            " DELETE FROM history_grams_new WHERE row = old.rowid; END;",
        "CREATE TRIGGER history_grams_update AFTER UPDATE OF body ON history_1_3 WHEN old.rowid "
        ">= " +
            indexed + " BEGIN " + setAside +
            " INSERT OR IGNORE INTO history_grams_new (row) VALUES (new.rowid); END;",
    };
}

HistoryIndexState ReadHistoryGramState(sqlite3_connection& db) {
    return ReadIndexState(db, kState);
}

std::string GramTerm(std::u16string_view text) {
    const std::vector<char32_t> characters = FoldedCharacters(text);
    // "A" gives "u61" and "Ab" gives "b61x62", the same terms GramTerms writes.
    if (characters.size() == 1) {
        return Term(characters[0]);
    }
    return characters.size() == 2 ? Term(characters[0], characters[1]) : std::string();
}

// Example: "Aha" folds to a, h, a. That yields u61, b61x68, u68, b68x61 and u61. Sorting and
// removing duplicates leaves "b61x68 b68x61 u61 u68".
std::string GramTerms(std::u16string_view body) {
    const std::vector<char32_t> characters = FoldedCharacters(body);
    std::vector<std::string> terms;
    terms.reserve(2 * characters.size());
    for (size_t i = 0; i < characters.size(); ++i) {
        terms.push_back(Term(characters[i]));
        if (i + 1 < characters.size()) {
            terms.push_back(Term(characters[i], characters[i + 1]));
        }
    }
    std::sort(terms.begin(), terms.end());
    terms.erase(std::unique(terms.begin(), terms.end()), terms.end());
    std::string text;
    for (const std::string& term : terms) {
        text += (text.empty() ? "" : " ") + term;
    }
    return text;
}

bool IndexGrams(sqlite3_connection& db, int rows) {
    InIndexTransaction(db, [&] {
        // Forgotten first: a row number the history gave out again is in both lists, and a
        // row must never be in the index twice.
        ForgetGoneRows(db, rows);
        // If more than `rows` gone rows were waiting, new rows are left for a later call, so new
        // terms never go in beside old terms of the same row.
        if (db.executeint(std::string("SELECT EXISTS (SELECT 1 FROM history_grams_gone)")) == 0) {
            IndexNewRows(db, rows);
        }
        IndexRowsFromBefore(db, rows);
    });
    // This is read after the commit. It is true while a change list or an older range still has
    // rows.
    return GramsToIndex(db);
}

// Building covers rows below low. The change lists are only queried when the index exists, because
// without it their tables are not there.
bool GramsToIndex(sqlite3_connection& db) {
    const HistoryIndexState state = ReadHistoryGramState(db);
    return state.Building() ||
           (state.present &&
            db.executeint(std::string("SELECT EXISTS (SELECT 1 FROM history_grams_new) OR "
                                      "EXISTS (SELECT 1 FROM history_grams_gone)")) != 0);
}
