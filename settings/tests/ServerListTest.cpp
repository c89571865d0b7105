/*
 * Tests the server list built from "update.ini": which entries Load keeps and how it splits host
 * and port, the cap of one hundred servers, and the wrap-around order of Pick. It also checks the
 * process-wide functions and that picks from many threads spread exactly evenly over the entries.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/Hosts.h"
#include "settings/ServerList.h"
#include "settings/tests/SettingsTestFolder.h"

namespace {

// Load always puts this entry first, IM_LOGIN_HOST on port 80.
const ServerEntry kBuiltIn{IM_LOGIN_HOST, 80};

// Writes server0 to server(count-1) as bare hosts h0, h1, …, so each reads with the default port
// 5222.
std::string ManyServers(int count) {
    std::string text = "[newserver]\n";
    for (int i = 0; i < count; ++i) {
        text += "server" + std::to_string(i) + "=h" + std::to_string(i) + "\n";
    }
    return text;
}

}  // namespace

TEST(ServerList, EntriesOfUpdateIni) {
    struct Case {
        const char* name;
        std::optional<std::string> updateIni;
        std::vector<ServerEntry> expected;
    };
    // "port not a number" gives port 0, not 5222: text after the colon that is not a number yields
    // 0. "empty value ends the list" also shows that section and key names match in any case.
    const std::vector<Case> cases = {
        {"no file", std::nullopt, {kBuiltIn}},
        {"no section", "[other]\nserver0=a.com\n", {kBuiltIn}},
        {"host only", "[newserver]\nserver0=a.com\n", {kBuiltIn, {"a.com", 5222}}},
        {"colon without port", "[newserver]\nserver0=a.com:\n", {kBuiltIn, {"a.com", 5222}}},
        {"with port", "[newserver]\nserver0=a.com:7000\n", {kBuiltIn, {"a.com", 7000}}},
        {"port not a number", "[newserver]\nserver0=a.com:x1\n", {kBuiltIn, {"a.com", 0}}},
        {"split at the first colon",
         "[newserver]\nserver0=a.com:7000:9\n",
         {kBuiltIn, {"a.com", 7000}}},
        {"gap ends the list",
         "[newserver]\nserver0=a.com\nserver2=c.com\n",
         {kBuiltIn, {"a.com", 5222}}},
        {"empty value ends the list",
         "[NewServer]\nSERVER0=a.com:1\nserver1=\nserver2=c.com\n",
         {kBuiltIn, {"a.com", 1}}},
        {"first server missing", "[newserver]\nserver1=b.com\n", {kBuiltIn}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsTestFolder dir;
        if (c.updateIni) {
            dir.Write("update.ini", *c.updateIni);
        }
        ServerList list;
        // Load gets the path even when no file was written; a missing file leaves only the
        // built-in entry.
        list.Load(dir.PathOf("update.ini"));
        EXPECT_EQ(list.Entries(), c.expected);
    }
}

TEST(ServerList, AtMostOneHundredServersAreRead) {
    SettingsTestFolder dir;
    dir.Write("update.ini", ManyServers(120));
    ServerList list;
    list.Load(dir.PathOf("update.ini"));
    // 120 servers are written, server0 to server99 are read, and with the built-in entry that
    // makes 101, the last being h99.
    ASSERT_EQ(list.Entries().size(), 101u);
    EXPECT_EQ(list.Entries().back(), (ServerEntry{"h99", 5222}));
}

TEST(ServerList, PickWalksTheListAndWrapsAround) {
    SettingsTestFolder dir;
    dir.Write("update.ini", "[newserver]\nserver0=a.com:1\nserver1=b.com:2\n");
    ServerList list;
    std::string host;
    int port = 0;
    // Before Load the list is empty, so Pick fails.
    EXPECT_FALSE(list.Pick(host, port)) << "nothing loaded yet";

    list.Load(dir.PathOf("update.ini"));
    std::vector<ServerEntry> picked;
    // Seven picks over three entries take positions 0, 1, 2, 0, 1, 2, 0.
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(list.Pick(host, port));
        picked.push_back({host, port});
    }
    const ServerEntry a{"a.com", 1}, b{"b.com", 2};
    EXPECT_EQ(picked, (std::vector<ServerEntry>{kBuiltIn, a, b, kBuiltIn, a, b, kBuiltIn}));
}

TEST(ServerList, ProcessWideListIsBuiltFromTheProgramFolderAndTheFileConsumed) {
    SettingsTestFolder dir;
    dir.Write("update.ini", "[newserver]\nserver0=a.com:7000\n");
    LoadServerList(dir.Folder());
    // Deleting the file after loading leaves the list already built, as the picks below show.
    EXPECT_TRUE(RemoveUpdateIni(dir.Folder()));
    EXPECT_FALSE(std::filesystem::exists(dir.PathOf("update.ini")));
    EXPECT_TRUE(RemoveUpdateIni(dir.Folder())) << "a missing file is no error";

    std::string host;
    int port = 0;
    ASSERT_TRUE(PickServer(host, port));
    EXPECT_EQ((ServerEntry{host, port}), kBuiltIn);
    ASSERT_TRUE(PickServer(host, port));
    EXPECT_EQ((ServerEntry{host, port}), (ServerEntry{"a.com", 7000}));
}

TEST(ServerList, AttemptsOnManyThreadsWalkTheListInTurn) {
    SettingsTestFolder dir;
    dir.Write("update.ini", "[newserver]\nserver0=a.com\nserver1=b.com\n");
    ServerList list;
    list.Load(dir.PathOf("update.ini"));
    std::map<std::string, int> picked;
    std::mutex mutex;
    std::vector<std::thread> attempts;
    // 8 threads times 3000 picks is 24000 over three entries, 8000 each; the exact split holds
    // only if every pick advances the turn exactly once.
    for (int t = 0; t < 8; ++t) {
        attempts.emplace_back([&] {
            for (int i = 0; i < 3000; ++i) {
                std::string host;
                int port = 0;
                list.Pick(host, port);
                // The test's own mutex guards the tally map; it is separate from the list's lock.
                std::lock_guard lock(mutex);
                ++picked[host];
            }
        });
    }
    for (std::thread& attempt : attempts) {
        attempt.join();
    }
    EXPECT_EQ(picked, (std::map<std::string, int>{
                          {IM_LOGIN_HOST, 8000}, {"a.com", 8000}, {"b.com", 8000}}));
}
