#pragma once
// The seeded population: the demo account and about sixty other members with Chinese
// names, both sexes, birthdays, home regions from the region files, heights, levels,
// some verified and some online, plus a little history for the demo account (recent
// chats, a cart, a block, visitors, unread mail, a mood text). Always the same data.
#include <string>
#include <vector>

#include "devsite/RegionData.h"
#include "devsite/SiteDatabase.h"

struct DemoAccount {
    static constexpr int kUid = 10001;
    static constexpr const char* kEmail = "demo@veloria.com";
    static constexpr const char* kMobile = "13800138000";
    static constexpr const char* kPassword = "demo1234";
};

// Every other seeded member signs in with its e-mail "m<uid>@veloria.com" and this password.
inline constexpr const char* kMemberPassword = "123456";
inline constexpr int kSeededMembers = 60;

// Fills an empty database; false when a row cannot be written.
bool SeedMembers(SiteDatabase& db, const std::vector<Province>& regions, long long now);
