#include "store/HistorySearch.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>

#include "chat/ChatPlainText.h"
#include "chat/ChatTextConversions.h"
#include "common/AsciiCase.h"
#include "common/TextConv.h"
#include "store/HistoryGrams.h"
#include "store/HistoryIndex.h"
#include "store/HistorySchema.h"
#include "store/Sqlite3xCommand.h"
#include "store/Sqlite3xConnection.h"
#include "store/Sqlite3xReader.h"

using sqlite3x::sqlite3_command;
using sqlite3x::sqlite3_connection;
using sqlite3x::sqlite3_reader;

namespace {

// The trigram index finds texts of three characters or more.
constexpr size_t kShortestIndexedText = 3;
// Characters of an excerpt before its first match, and all told.
constexpr size_t kExcerptLead = 16;
constexpr size_t kExcerptLength = 64;
const std::string kEllipsis = "…";

bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

size_t CharacterCount(std::string_view utf8) {
    return static_cast<size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return !IsContinuation(c); }));
}

// UTF-8 with A-Z lowered: the same length, so positions carry over.
std::string FoldCase(std::string_view utf8) {
    std::string folded(utf8);
    std::transform(folded.begin(), folded.end(), folded.begin(), AsciiLower);
    return folded;
}

size_t CharactersBack(std::string_view utf8, size_t at, size_t count) {
    for (; at > 0 && count > 0; --count) {
        do {
            --at;
        } while (at > 0 && IsContinuation(utf8[at]));
    }
    return at;
}

size_t CharactersOn(std::string_view utf8, size_t at, size_t count) {
    for (; at < utf8.size() && count > 0; --count) {
        do {
            ++at;
        } while (at < utf8.size() && IsContinuation(utf8[at]));
    }
    return at;
}

// The forms a text may be stored in: as typed, and escaped as the client stores a sent
// text that holds markup characters.
std::vector<std::string> StoredForms(const std::string& text) {
    std::vector<std::string> forms{text};
    const std::string escaped = HtmlEscapedText(text);
    if (escaped != text) {
        forms.push_back(escaped);
    }
    return forms;
}

// One quoted phrase per form: inside quotes FTS5 reads nothing but the text.
std::string MatchExpression(const std::vector<std::string>& forms) {
    std::string expression;
    for (const std::string& form : forms) {
        std::string phrase = "\"";
        for (const char c : form) {
            phrase += c == '"' ? std::string("\"\"") : std::string(1, c);
        }
        expression += (expression.empty() ? "" : " OR ") + phrase + "\"";
    }
    return expression;
}

// "%form%" for LIKE ... ESCAPE '\', escaped on UTF-16 code units: a byte of a two-byte
// character may equal "\" or "_".
std::u16string LikePattern(const std::string& form) {
    std::u16string pattern = u"%";
    for (const char16_t c : AnsiToWide(form)) {
        if (c == u'\\' || c == u'%' || c == u'_') {
            pattern += u'\\';
        }
        pattern += c;
    }
    return pattern + u"%";
}

class HitCollector {
public:
    explicit HitCollector(const HistorySearchQuery& query)
        : needle_(query.text), limit_(query.limit) {}

    // Reads the hits of one source, newest first, until the reader ends or the source has
    // given the query's limit of hits. Returns the count it gave.
    size_t Collect(sqlite3_reader& reader) {
        size_t found = 0;
        while (found < limit_ && reader.read()) {
            HistorySearchHit hit{ReadHistoryRecord(reader), {}, {}};
            hit.text = ChatHtmlToText(hit.record.body);
            // The row may match in its markup only ("amp", "href").
            hit.excerpt = HitExcerpt(hit.text, needle_);
            if (!hit.excerpt.empty()) {
                // Two sources may give a row (an index and the rows it has yet to take in).
                found += hits_.emplace(hit.record.rowid, std::move(hit)).second ? 1 : 0;
            }
        }
        return found;
    }

    size_t Count() const { return hits_.size(); }

    // The most recently stored hits up to the limit, shown newest first.
    std::vector<HistorySearchHit> Newest() const {
        std::vector<HistorySearchHit> newest;
        for (auto hit = hits_.begin(); hit != hits_.end() && newest.size() < limit_; ++hit) {
            newest.push_back(hit->second);
        }
        std::stable_sort(newest.begin(), newest.end(), [](const auto& a, const auto& b) {
            return a.record.Date > b.record.Date;
        });
        return newest;
    }

private:
    std::string needle_;
    size_t limit_;
    std::map<std::int64_t, HistorySearchHit, std::greater<>> hits_;  // by rowid
};

// The part of a statement that keeps the rows whose body holds one of the forms, and the
// query's conversation.
struct RowFilter {
    const HistorySearchQuery& query;
    const std::vector<std::string>& forms;

    std::string Sql() const {
        std::string sql = " AND (";
        for (size_t i = 0; i < forms.size(); ++i) {
            sql += std::string(i == 0 ? "" : " OR ") + "history_1_3.body LIKE ? ESCAPE '\\'";
        }
        return sql + ")" + (query.uid.empty() ? "" : " AND history_1_3.uid = ?");
    }

    void Bind(sqlite3_command& command, int& parameter) const {
        for (const std::string& form : forms) {
            command.bind(++parameter, LikePattern(form));
        }
        if (!query.uid.empty()) {
            command.bind(++parameter, AnsiToWide(query.uid));
        }
    }
};

// Rows of three characters or more at or above `from` (the rows the index holds), newest
// first.
size_t FindInIndex(sqlite3_connection& db, const HistorySearchQuery& query,
                   const std::vector<std::string>& forms, std::int64_t from, HitCollector& hits) {
    std::string sql = "SELECT " + std::string(kHistoryRecordColumns) +
                      " FROM history_fts JOIN history_1_3 ON history_1_3.rowid = history_fts.rowid"
                      " WHERE history_fts MATCH ? AND history_fts.rowid >= ?";
    if (!query.uid.empty()) {
        sql += " AND history_1_3.uid = ?";
    }
    sqlite3_command command(db, sql + " ORDER BY history_fts.rowid DESC");
    command.bind(1, AnsiToWide(MatchExpression(forms)));
    command.bind(2, from);
    if (!query.uid.empty()) {
        command.bind(3, AnsiToWide(query.uid));
    }
    sqlite3_reader reader = command.executereader();
    return hits.Collect(reader);
}

// Rows with a text of one or two characters at or above `from`, newest first. The index
// may name a row that is gone or changed since: each row's body is checked.
size_t FindShortInIndex(sqlite3_connection& db, const HistorySearchQuery& query,
                        const std::string& form, std::int64_t from, HitCollector& hits) {
    const std::vector<std::string> forms{form};
    const RowFilter filter{query, forms};
    sqlite3_command command(
        db, "SELECT " + std::string(kHistoryRecordColumns) +
                " FROM history_grams JOIN history_1_3 ON history_1_3.rowid = history_grams.rowid"
                " WHERE history_grams MATCH ? AND history_grams.rowid >= ?" +
                filter.Sql() + " ORDER BY history_grams.rowid DESC");
    int parameter = 0;
    command.bind(++parameter, AnsiToWide("\"" + GramTerm(AnsiToWide(form)) + "\""));
    command.bind(++parameter, from);
    filter.Bind(command, parameter);
    sqlite3_reader reader = command.executereader();
    return hits.Collect(reader);
}

// The rows written since the index of short texts was last brought up to date.
size_t ScanRowsNotYetIndexed(sqlite3_connection& db, const HistorySearchQuery& query,
                             const std::vector<std::string>& forms, HitCollector& hits) {
    const RowFilter filter{query, forms};
    sqlite3_command command(db, "SELECT " + std::string(kHistoryRecordColumns) +
                                    " FROM history_1_3 WHERE history_1_3.rowid IN (SELECT row "
                                    "FROM history_grams_new)" +
                                    filter.Sql() + " ORDER BY history_1_3.rowid DESC");
    int parameter = 0;
    filter.Bind(command, parameter);
    sqlite3_reader reader = command.executereader();
    return hits.Collect(reader);
}

// Rows in [from, below) scanned, newest first. One conversation is walked along its
// (uid, Date) index, so that the scan ends with the last hit wanted instead of reading
// the whole conversation.
void ScanRange(sqlite3_connection& db, const HistorySearchQuery& query,
               const std::vector<std::string>& forms, std::int64_t from, std::int64_t below,
               HitCollector& hits) {
    const RowFilter filter{query, forms};
    // The "+" keeps SQLite from walking the row numbers instead of the conversation's index.
    const std::string rowid = query.uid.empty() ? "history_1_3.rowid" : "+history_1_3.rowid";
    std::string sql = "SELECT " + std::string(kHistoryRecordColumns) + " FROM history_1_3 WHERE " +
                      rowid + " >= ? AND " + rowid + " < ?" + filter.Sql();
    sql += query.uid.empty() ? " ORDER BY rowid DESC" : " ORDER BY Date DESC, rowid DESC";
    sqlite3_command command(db, sql);
    int parameter = 0;
    command.bind(++parameter, from);
    command.bind(++parameter, below);
    filter.Bind(command, parameter);
    sqlite3_reader reader = command.executereader();
    hits.Collect(reader);
}

class Search {
public:
    Search(sqlite3_connection& db, const HistorySearchQuery& query,
           const HistorySearchProgress& progress, bool indexing)
        : db_(db), query_(query), progress_(progress), hits_(query), indexing_(indexing) {}

    void Index(const std::vector<std::string>& forms, std::int64_t from) {
        if (!forms.empty() && FindInIndex(db_, query_, forms, from, hits_) < query_.limit) {
            Defer(forms, from);
        }
    }

    void IndexShort(const std::vector<std::string>& forms, std::int64_t from) {
        if (forms.empty()) {
            return;
        }
        size_t found = ScanRowsNotYetIndexed(db_, query_, forms, hits_);
        for (const std::string& form : forms) {
            found += FindShortInIndex(db_, query_, form, from, hits_);
        }
        if (found < query_.limit) {
            Defer(forms, from);
        }
    }

    // Rows below `below` (every row: kEveryRowIndexed) are read after the indexed ones.
    void Defer(const std::vector<std::string>& forms, std::int64_t below) {
        if (!forms.empty() && below != kEveryRowIndexed) {
            scans_.push_back({forms, below});
        }
    }

    void Scan(const std::vector<std::string>& forms) {
        if (!forms.empty()) {
            scans_.push_back({forms, std::numeric_limits<std::int64_t>::max()});
        }
    }

    // Reads the deferred rows a part at a time, the newest part first, telling the hits
    // found so far before each part.
    HistorySearchResult Finish() {
        if (scans_.empty()) {
            return Result(true);
        }
        const auto [first, last] = RowSpan();
        for (const Deferred& scan : scans_) {
            for (std::int64_t below = std::min(scan.below, last + 1); below > first;) {
                // One conversation is read in one pass along its own index.
                const std::int64_t from = query_.uid.empty() && below - first > kScanPart
                                              ? below - kScanPart
                                              : std::numeric_limits<std::int64_t>::min();
                Tell();
                ScanRange(db_, query_, scan.forms, from, below, hits_);
                below = from;
            }
        }
        return Result(true);
    }

private:
    // Rows read between two reports of the hits found so far.
    static constexpr std::int64_t kScanPart = 100000;

    struct Deferred {
        std::vector<std::string> forms;
        std::int64_t below;
    };

    // The lowest and the highest rowid; none: an empty span.
    std::pair<std::int64_t, std::int64_t> RowSpan() {
        // Apart: SQLite reads min() or max() alone off the end of the table, but both
        // together by reading every row.
        sqlite3_command command(db_, std::string("SELECT (SELECT min(rowid) FROM history_1_3), "
                                                 "(SELECT max(rowid) FROM history_1_3)"));
        sqlite3_reader reader = command.executereader();
        if (!reader.read() || reader.isnull(0)) {
            return {0, -1};
        }
        return {reader.getint64(0), reader.getint64(1)};
    }

    // Tells the hits found so far when there are new ones since the last time.
    void Tell() {
        if (progress_ && hits_.Count() != told_) {
            told_ = hits_.Count();
            progress_(Result(false));
        }
    }

    HistorySearchResult Result(bool complete) const {
        return {true, indexing_, complete, hits_.Newest()};
    }

    sqlite3_connection& db_;
    const HistorySearchQuery& query_;
    const HistorySearchProgress& progress_;
    HitCollector hits_;
    bool indexing_;
    std::vector<Deferred> scans_;
    size_t told_ = 0;
};

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

std::vector<ExcerptPart> HitExcerpt(std::string_view text, std::string_view needle) {
    const std::string utf8 = AnsiToUtf8(text);
    const std::string folded = FoldCase(utf8);
    const std::string key = FoldCase(AnsiToUtf8(needle));
    const size_t first = key.empty() ? std::string::npos : folded.find(key);
    if (first == std::string::npos) {
        return {};
    }
    const size_t begin = CharactersBack(utf8, first, kExcerptLead);
    const size_t end = std::max(CharactersOn(utf8, begin, kExcerptLength), first + key.size());
    std::vector<ExcerptPart> parts;
    std::string before = begin > 0 ? kEllipsis : "";
    size_t at = begin;
    for (size_t match = first; match != std::string::npos && match + key.size() <= end;
         match = folded.find(key, match + key.size())) {
        before += utf8.substr(at, match - at);
        if (!before.empty()) {
            parts.push_back({Utf8ToAnsi(before), false});
        }
        parts.push_back({Utf8ToAnsi(std::string_view(utf8).substr(match, key.size())), true});
        before.clear();
        at = match + key.size();
    }
    before += utf8.substr(at, end - at) + (end < utf8.size() ? kEllipsis : "");
    if (!before.empty()) {
        parts.push_back({Utf8ToAnsi(before), false});
    }
    return parts;
}

HistorySearchResult SearchHistory(sqlite3_connection& db, const HistorySearchQuery& query,
                                  const HistorySearchProgress& progress) {
    const HistoryIndexState index = ReadHistoryIndexState(db);
    const HistoryIndexState grams = ReadHistoryGramState(db);
    HistorySearchQuery trimmed = query;
    trimmed.text = Trimmed(query.text);
    if (trimmed.text.empty() || query.limit == 0) {
        return {true, index.Building() || grams.Building(), true, {}};
    }
    std::vector<std::string> long_;
    std::vector<std::string> short_;
    std::vector<std::string> unindexed;
    for (const std::string& form : StoredForms(trimmed.text)) {
        const bool isShort = CharacterCount(AnsiToUtf8(form)) < kShortestIndexedText;
        auto& group =
            isShort ? (grams.present ? short_ : unindexed) : (index.present ? long_ : unindexed);
        group.push_back(form);
    }
    Search search(db, trimmed, progress, index.Building() || grams.Building());
    search.Index(long_, index.low);
    search.IndexShort(short_, grams.low);
    search.Scan(unindexed);
    return search.Finish();
}
