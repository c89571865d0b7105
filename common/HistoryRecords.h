#pragma once
// What the history windows are shown of the stored conversations: rows as read back and
// the hits of a search. Plain records, so that the windows, the controllers and the store
// share them without the windows reaching the store. Text is 8-bit in the program's code
// page; times are seconds since 1970-01-01 UTC.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A row of the history as read back.
struct HistoryRecord {
    std::int64_t rowid = 0;  // SQLite's own row number: the one key a sent message has
    std::int32_t id = 0;     // the note id of a received message; 0 for a sent one
    std::int64_t Date = 0;
    bool IsSendto = false;
    std::string uid;
    std::string body;

    bool operator==(const HistoryRecord&) const = default;
};

// A piece of the excerpt of a search hit: text as it reads, and whether it is a match.
struct ExcerptPart {
    std::string text;
    bool match = false;

    bool operator==(const ExcerptPart&) const = default;
};

// A message that a history search found.
struct HistorySearchHit {
    HistoryRecord record;
    // The message as it reads (its html's text), on one line.
    std::string text;
    // The part of the text around the match, each match a part of its own.
    std::vector<ExcerptPart> excerpt;
};

struct HistorySearchQuery {
    std::string text;  // 8-bit, the program's code page
    std::string uid;   // one conversation; empty: every conversation
    size_t limit = 200;
};

struct HistorySearchResult {
    bool ok = false;
    // The index is still being built: every message was searched, but more slowly.
    bool indexing = false;
    // False for the hits found so far while older rows are still being read.
    bool complete = true;
    // Newest first; at most the query's limit, the most recently stored.
    std::vector<HistorySearchHit> hits;
};
