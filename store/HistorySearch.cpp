#include "store/HistorySearch.h"

#include <algorithm>

#include "chat/ChatPlainText.h"
#include "chat/ChatTextConversions.h"
#include "common/AsciiCase.h"
#include "common/TextConv.h"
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

std::string EscapedAnsi(std::string_view utf8) {
    return HtmlEscapedText(Utf8ToAnsi(utf8));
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

    bool Full() const { return hits_.size() >= limit_; }

    // Reads rows until the reader ends or the hits are full.
    void Collect(sqlite3_reader& reader) {
        while (!Full() && reader.read()) {
            HistorySearchHit hit{ReadHistoryRecord(reader), {}, {}};
            hit.text = ChatHtmlToText(hit.record.body);
            // The row may match in its markup only ("amp", "href").
            hit.marked = MarkedExcerpt(hit.text, needle_);
            if (!hit.marked.empty()) {
                hits_.push_back(std::move(hit));
            }
        }
    }

    std::vector<HistorySearchHit> Take() {
        std::stable_sort(hits_.begin(), hits_.end(), [](const auto& a, const auto& b) {
            return a.record.Date > b.record.Date;
        });
        return std::move(hits_);
    }

private:
    std::string needle_;
    size_t limit_;
    std::vector<HistorySearchHit> hits_;
};

// The rows at or above `from` (the rows the index holds), newest first.
void FindInIndex(sqlite3_connection& db, const HistorySearchQuery& query,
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
    hits.Collect(reader);
}

// Rows below `below` (all rows: kEveryRowIndexed) scanned, newest first.
void Scan(sqlite3_connection& db, const HistorySearchQuery& query,
          const std::vector<std::string>& forms, std::int64_t below, HitCollector& hits) {
    std::string sql = "SELECT " + std::string(kHistoryRecordColumns) + " FROM history_1_3 WHERE (";
    for (size_t i = 0; i < forms.size(); ++i) {
        sql += std::string(i == 0 ? "" : " OR ") + "body LIKE ? ESCAPE '\\'";
    }
    sql += ")";
    if (below != kEveryRowIndexed) {
        sql += " AND rowid < ?";
    }
    // One conversation is walked newest first along its (uid, Date) index, so that the
    // scan ends with the last hit wanted instead of reading the whole conversation.
    sql +=
        query.uid.empty() ? " ORDER BY rowid DESC" : " AND uid = ? ORDER BY Date DESC, rowid DESC";
    sqlite3_command command(db, sql);
    int parameter = 0;
    for (const std::string& form : forms) {
        command.bind(++parameter, LikePattern(form));
    }
    if (below != kEveryRowIndexed) {
        command.bind(++parameter, below);
    }
    if (!query.uid.empty()) {
        command.bind(++parameter, AnsiToWide(query.uid));
    }
    sqlite3_reader reader = command.executereader();
    hits.Collect(reader);
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

std::string MarkedExcerpt(std::string_view text, std::string_view needle) {
    const std::string utf8 = AnsiToUtf8(text);
    const std::string folded = FoldCase(utf8);
    const std::string key = FoldCase(AnsiToUtf8(needle));
    const size_t first = key.empty() ? std::string::npos : folded.find(key);
    if (first == std::string::npos) {
        return {};
    }
    const size_t begin = CharactersBack(utf8, first, kExcerptLead);
    const size_t end = std::max(CharactersOn(utf8, begin, kExcerptLength), first + key.size());
    std::string html = begin > 0 ? Utf8ToAnsi(kEllipsis) : "";
    size_t at = begin;
    for (size_t match = first; match != std::string::npos && match + key.size() <= end;
         match = folded.find(key, match + key.size())) {
        html += EscapedAnsi(std::string_view(utf8).substr(at, match - at));
        html += kHitMarkOpen;
        html += EscapedAnsi(std::string_view(utf8).substr(match, key.size()));
        html += kHitMarkClose;
        at = match + key.size();
    }
    html += EscapedAnsi(std::string_view(utf8).substr(at, end - at));
    return end < utf8.size() ? html + Utf8ToAnsi(kEllipsis) : html;
}

HistorySearchResult SearchHistory(sqlite3_connection& db, const HistorySearchQuery& query) {
    HistorySearchResult result;
    const HistoryIndexState index = ReadHistoryIndexState(db);
    result.ok = true;
    result.indexing = index.Building();
    HistorySearchQuery trimmed = query;
    trimmed.text = Trimmed(query.text);
    if (trimmed.text.empty() || query.limit == 0) {
        return result;
    }
    const std::vector<std::string> forms = StoredForms(trimmed.text);
    const bool indexed =
        index.present && std::all_of(forms.begin(), forms.end(), [](const std::string& form) {
            return CharacterCount(AnsiToUtf8(form)) >= kShortestIndexedText;
        });
    HitCollector hits(trimmed);
    if (indexed) {
        FindInIndex(db, trimmed, forms, index.low, hits);
    }
    if (!hits.Full() && (!indexed || index.Building())) {
        Scan(db, trimmed, forms, indexed ? index.low : kEveryRowIndexed, hits);
    }
    result.hits = hits.Take();
    return result;
}
