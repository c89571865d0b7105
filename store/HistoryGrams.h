#pragma once
// The index of short texts: which rows hold a given character, or a given pair of
// characters, anywhere in their body. The trigram index (HistoryIndex.h) finds three
// characters or more; a search for one or two would otherwise read every row, which takes
// most of a second in a large history when the text occurs nowhere.
//
// history_grams is a contentless FTS5 table (rowids only, no positions, no text) whose
// terms are made here from each body: one per distinct character and one per distinct
// pair of neighbouring characters, A-Z folded to a-z as LIKE folds them. So a short text
// is one term and its rows come newest first from one list.
//
// The terms are made by the program, not by SQL, so that any connection may write the
// history (tools, tests): triggers only note what changed, in plain tables, and the
// store's index builder brings the index up to date from them:
//   history_grams_new   rows added or changed since, not in the index yet (searches scan
//                       them);
//   history_grams_gone  rows deleted or changed since whose terms are still in the index,
//                       with the body they were indexed with (a contentless table forgets
//                       a row only when told its terms again);
//   history_grams_state `low`: the rows below it, stored before this index came, are not
//                       in it yet and are indexed newest first, as the trigram index is.
// A term may so name a row that is gone or reads differently now: every row the index
// names is checked against its body.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/HistoryIndex.h"

namespace sqlite3x {
class sqlite3_connection;
}

// The statements of the schema step that adds the index; the rows already stored are
// indexed later, a step at a time (IndexGrams).
std::vector<std::string> HistoryGramStatements();

// Throws database_error on a failure other than a missing index.
HistoryIndexState ReadHistoryGramState(sqlite3x::sqlite3_connection& db);

// The term a text of one or two characters is found by; empty for any other text.
std::string GramTerm(std::u16string_view text);

// The terms of a body, separated by spaces.
std::string GramTerms(std::u16string_view body);

// One step in one transaction: forgets the rows gone, indexes the rows added, and indexes
// up to `rows` of the newest rows stored before the index. True when work is left.
// Throws database_error.
bool IndexGrams(sqlite3x::sqlite3_connection& db, int rows);

// True when the index has rows to take in or forget. Throws database_error.
bool GramsToIndex(sqlite3x::sqlite3_connection& db);
