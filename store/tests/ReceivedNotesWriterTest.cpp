#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "store/PendingNotesFile.h"
#include "store/UserStore.h"
#include "store/tests/StoreTestSupport.h"
#include "tests/support/FaultyDisk.h"
#include "tests/support/PollUntil.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kMember = "7001";

std::vector<ReceivedMessage> Notes(std::int32_t first, int count) {
    std::vector<ReceivedMessage> notes;
    for (std::int32_t id = first; id < first + count; ++id) {
        notes.push_back({id, 1700000000 + id, "10002", "note " + std::to_string(id)});
    }
    return notes;
}

std::vector<std::int32_t> Ids(const std::vector<ReceivedMessage>& notes) {
    std::vector<std::int32_t> ids;
    for (const ReceivedMessage& note : notes) {
        ids.push_back(note.id);
    }
    return ids;
}

class ReceivedNotesWriterTest : public ::testing::Test {
protected:
    // A process's store, opened for the member as a login does.
    std::unique_ptr<UserStore> Start(const std::string& member = kMember) {
        auto started = std::make_unique<UserStore>(folder.Path());
        started->Notes().SetRetryInterval(20ms);
        started->Open(member);
        return started;
    }
    // The received notes in the member's history, by id.
    Rows History(const std::string& member = kMember) {
        RawDb raw(StoreFile(folder, member));
        return raw.Query("SELECT id FROM history_1_3 ORDER BY id");
    }
    PendingNotesFile SideFile(const std::string& member = kMember) {
        return PendingNotesFile(StoreFile(folder, member).parent_path());
    }

    FaultyDisk disk;  // before any store opens, so that every store runs on it
    TempFolder folder;
    std::unique_ptr<UserStore> store = Start();
};

}  // namespace

TEST_F(ReceivedNotesWriterTest, KeptNotesOutliveAReconnectAndTheExitAndAreStoredOnce) {
    disk.Fail(folder.Path(), DiskFault::Full);
    EXPECT_EQ(Ids(store->Notes().Write(Notes(1, 3))), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(store->Notes().Kept(kMember), 3u);
    // The offline fetch of the next login brings them again: they were shown already.
    store->Open(kMember);
    EXPECT_TRUE(store->Notes().Write(Notes(1, 3)).empty());
    EXPECT_EQ(Ids(store->Notes().Write(Notes(3, 2))), (std::vector<std::int32_t>{4}));
    store->Close();
    EXPECT_EQ(Ids(SideFile().Load().records), (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(History().empty());

    // Room again, and the next start takes them in.
    disk.Heal();
    store = Start();
    EXPECT_EQ(History(), (Rows{{"1"}, {"2"}, {"3"}, {"4"}}));
    EXPECT_FALSE(fs::exists(SideFile().Path()));
    EXPECT_EQ(store->Notes().Kept(kMember), 0u);
    EXPECT_TRUE(store->Notes().Write(Notes(1, 4)).empty());
    EXPECT_EQ(History().size(), 4u);
}

TEST_F(ReceivedNotesWriterTest, OnceTheStoreCanBeWrittenTheTimerWritesTheKeptNotes) {
    std::int32_t first = 1;
    for (const DiskFault fault : {DiskFault::Full, DiskFault::ReadOnlyOpens}) {
        SCOPED_TRACE(static_cast<int>(fault));
        disk.Fail(folder.Path(), fault);
        store->Open(kMember);
        ASSERT_EQ(store->Notes().Write(Notes(first, 3)).size(), 3u);
        EXPECT_EQ(History().size(), static_cast<size_t>(first - 1));
        disk.Heal();
        EXPECT_TRUE(PollUntil([&] { return store->Notes().Kept(kMember) == 0; }, 5000ms));
        first += 3;
        EXPECT_EQ(History().size(), static_cast<size_t>(first - 1));
        EXPECT_FALSE(fs::exists(SideFile().Path()));
    }
}

TEST_F(ReceivedNotesWriterTest, AnotherMembersNotesWaitForThatMembersStore) {
    store = Start("7002");
    store->Open(kMember);
    disk.Fail(folder.Path(), DiskFault::Full);
    ASSERT_EQ(store->Notes().Write(Notes(1, 2)).size(), 2u);
    store->Open("7002");
    disk.Heal();
    EXPECT_EQ(Ids(store->Notes().Write(Notes(10, 1))), (std::vector<std::int32_t>{10}));
    EXPECT_EQ(History("7002"), (Rows{{"10"}}));
    EXPECT_EQ(Ids(SideFile().Load().records), (std::vector<std::int32_t>{1, 2}));

    store->Open(kMember);
    EXPECT_EQ(History(), (Rows{{"1"}, {"2"}}));
    EXPECT_FALSE(fs::exists(SideFile().Path()));
}
