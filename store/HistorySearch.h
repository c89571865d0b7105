#pragma once
// Finding old messages in the member's whole history, or in one conversation. The text is
// found as typed, anywhere in a message: letters A-Z in either case, every other character
// as it is, nothing in it taken as search syntax. Three characters or more are looked up
// in the full-text index (HistoryIndex.h), one or two in the index of short texts
// (HistoryGrams.h); rows an index does not hold yet and stores without the indexes are
// scanned. A message is found by its text as it reads, not by the markup of its html.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/DbRecords.h"

namespace sqlite3x {
class sqlite3_connection;
}

// Told the hits found so far (not complete) while rows the indexes do not hold yet are
// read, newest first, a part at a time.
using HistorySearchProgress = std::function<void(const HistorySearchResult&)>;

// Runs the query on the connection; throws database_error (an interrupt included).
HistorySearchResult SearchHistory(sqlite3x::sqlite3_connection& db, const HistorySearchQuery& query,
                                  const HistorySearchProgress& progress = {});

// The part of `text` (8-bit) around the first match of `needle`, cut when the text is long,
// with every match shown a part of its own. Empty when the needle is not in it.
std::vector<ExcerptPart> HitExcerpt(std::string_view text, std::string_view needle);
