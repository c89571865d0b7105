#pragma once
// Finding old messages in the member's whole history, or in one conversation. The text is
// found as typed, anywhere in a message: letters A-Z in either case, every other character
// as it is, nothing in it taken as search syntax. Three characters or more are looked up
// in the full-text index (HistoryIndex.h); shorter texts, rows the index does not hold yet
// and stores without an index are scanned. A message is found by its text as it reads, not
// by the markup of its html.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "store/DbRecords.h"

namespace sqlite3x {
class sqlite3_connection;
}

// The mark around each match in HistorySearchHit::marked.
inline constexpr std::string_view kHitMarkOpen = "<span style=\"background-color:#ffd54f\">";
inline constexpr std::string_view kHitMarkClose = "</span>";

struct HistorySearchQuery {
    std::string text;  // 8-bit, the program's code page
    std::string uid;   // one conversation; empty: every conversation
    size_t limit = 200;
};

struct HistorySearchResult {
    bool ok = false;
    // The index is still being built: every message was searched, but more slowly.
    bool indexing = false;
    // Newest first; at most the query's limit, the most recently stored.
    std::vector<HistorySearchHit> hits;
};

// Runs the query on the connection; throws database_error (an interrupt included).
HistorySearchResult SearchHistory(sqlite3x::sqlite3_connection& db,
                                  const HistorySearchQuery& query);

// The html of `text` (8-bit) with every match of `needle` marked: escaped, and cut to the
// part around the first match when the text is long. Empty when the needle is not in it.
std::string MarkedExcerpt(std::string_view text, std::string_view needle);
