/*
 * Tests the blocked-user list. RebuildBlockList replaces the whole set from comma-separated id
 * text, and each id is matched only in its MakeJid form. AddBlocked adds one entry at once, and
 * that entry lasts only until the next rebuild. IsBlocked compares exact text. The last test reads
 * the list while another thread rebuilds it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/Jid.h"
#include "web/CBlockUsersManage.h"

// Each case is a table row; SCOPED_TRACE labels failures with the case name, and every jid is
// printed beside its own expectation.
TEST(CBlockUsersManage, RebuildFromTheSitesList) {
    struct Case {
        const char* name;
        std::string userIds;
        std::vector<std::string> blocked;
        std::vector<std::string> notBlocked;
    };
    const std::vector<Case> cases = {
        {"two ids", "12,34", {MakeJid("12"), MakeJid("34")}, {MakeJid("3"), MakeJid("1234")}},
        {"one id", "56", {MakeJid("56")}, {MakeJid("5"), "56"}},
        {"id named twice", "7,7", {MakeJid("7")}, {MakeJid("77")}},
        {"empty text empties", "", {}, {MakeJid("99"), MakeJid("")}},
        {"trailing comma", "8,", {MakeJid("8"), MakeJid("")}, {MakeJid("99")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBlockUsersManage list;
        // Each list starts with MakeJid("99") added by hand, so every rebuild in the table must
        // drop it. The cases also show that a repeated id gives one entry and that the bare "56"
        // without MakeJid does not match. Empty text gives no entries at all, while "8," also
        // blocks MakeJid("") from the empty field after the comma.
        list.AddBlocked(MakeJid("99"));
        list.RebuildBlockList(c.userIds);
        for (const std::string& jid : c.blocked) {
            EXPECT_TRUE(list.IsBlocked(jid)) << jid;
        }
        for (const std::string& jid : c.notBlocked) {
            EXPECT_FALSE(list.IsBlocked(jid)) << jid;
        }
    }
}

// Matching is byte for byte: neither the part before "@" nor the host is compared without regard
// to letter case.
TEST(CBlockUsersManage, LetterCaseCounts) {
    CBlockUsersManage list;
    list.AddBlocked("ab@Host");
    EXPECT_TRUE(list.IsBlocked("ab@Host"));
    EXPECT_FALSE(list.IsBlocked("ab@host"));
    EXPECT_FALSE(list.IsBlocked("AB@Host"));
}

// AddBlocked returns true even when the jid is already present. The added entry is dropped by a
// rebuild whose text lacks its id, and comes back only when the site's list names it.
// ClearBlockList then removes the rebuilt entries too.
TEST(CBlockUsersManage, BlockedAtOnceAndGoneAfterTheNextPollUntilTheSiteHasIt) {
    CBlockUsersManage list;
    list.RebuildBlockList("1");
    EXPECT_TRUE(list.AddBlocked(MakeJid("2")));
    EXPECT_TRUE(list.AddBlocked(MakeJid("2")));
    EXPECT_TRUE(list.IsBlocked(MakeJid("2")));
    list.RebuildBlockList("1");
    EXPECT_FALSE(list.IsBlocked(MakeJid("2")));
    list.RebuildBlockList("1,2");
    EXPECT_TRUE(list.IsBlocked(MakeJid("2")));
    list.ClearBlockList();
    EXPECT_FALSE(list.IsBlocked(MakeJid("1")));
}

// The ids are "0," through "199," followed by "last", with no trailing comma, so no empty entry is
// made. Reader results inside the loop are ignored; the loop only keeps IsBlocked running while
// rebuilds and adds happen on the other thread.
TEST(CBlockUsersManage, ReadersAndARebuildShareTheList) {
    CBlockUsersManage list;
    std::string ids;
    for (int i = 0; i < 200; ++i) {
        ids += std::to_string(i) + ",";
    }
    ids += "last";
    std::atomic<bool> done = false;
    std::thread rebuilder([&] {
        for (int round = 0; round < 50; ++round) {
            list.RebuildBlockList(ids);
            list.AddBlocked(MakeJid("extra"));
        }
        done = true;
    });
    while (!done) {
        list.IsBlocked(MakeJid("last"));
    }
    rebuilder.join();
    // The final round rebuilt with "last" and then added "extra", so both must be present once the
    // thread has joined.
    EXPECT_TRUE(list.IsBlocked(MakeJid("last")));
    EXPECT_TRUE(list.IsBlocked(MakeJid("extra")));
}
