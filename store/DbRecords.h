#pragma once
// The records that go in and out of the message store's table operations. Text is 8-bit
// in the program's code page; times are seconds since 1970-01-01 UTC.
#include <cstdint>
#include <string>
#include <vector>

#include "common/HistoryRecords.h"

struct SentMessage {
    std::int64_t Date = 0;
    std::string uid;
    std::string body;

    bool operator==(const SentMessage&) const = default;
};

struct ReceivedMessage {
    std::int32_t id = 0;  // the server's note id
    std::int64_t Date = 0;
    std::string uid;
    std::string body;

    bool operator==(const ReceivedMessage&) const = default;
};

struct HistoryRowPlace {
    int page = 0;
    int index = 0;
};

// What CDbLastChat::Add stores: the member's latest exchange with a peer.
struct LastChatEntry {
    std::int64_t Date = 0;
    std::string uid;
    std::string body;
    bool IsReaded = true;
};

struct LastChatRecord {
    std::int64_t Date = 0;
    bool IsSendto = false;
    std::string uid;
    std::string body;
    bool IsReaded = false;
};

// The online-user search condition; a new record holds the values a search starts from
// until a stored condition is loaded over them.
struct SearchCondition {
    std::int32_t MinAge = 18;
    std::int32_t MaxAge = 99;
    std::int32_t MinHeight = 140;  // centimetres
    std::int32_t MaxHeight = 230;
    std::int32_t StateId = 0;
    std::int32_t CityId = 0;
    std::int32_t Online = 0;

    bool operator==(const SearchCondition&) const = default;
};
