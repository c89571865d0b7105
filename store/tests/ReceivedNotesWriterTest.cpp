/*
 * Tests how a UserStore's notes writer behaves when the disk, made full or read-only through
 * FaultyDisk, refuses writes. Notes the store cannot take are still returned as new and counted by
 * Kept. On close they go to a side file in the member's folder. A later open, the retry timer, or
 * that member's own next open writes them into history_1_3 once. The fixture builds the disk
 * fault, a temporary program folder and an open store in that member order. History and SideFile
 * read the results through a separate raw connection and the pending notes file. Later tests cover
 * odd side files at open, a store file damaged while in use, and sent messages written while
 * another thread holds the writer.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/Base64.h"
#include "store/PendingNotesFile.h"
#include "store/UserStore.h"
#include "store/tests/StoreTestSupport.h"
#include "tests/support/FaultyDisk.h"
#include "tests/support/PollUntil.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The member every fixture store is opened for unless a test names another.
const std::string kMember = "7001";

// Builds count notes with consecutive ids from first, each dated by a fixed base plus its id and
// sent by "10002". For example, Notes(3, 2) gives ids 3 and 4.
std::vector<ReceivedMessage> Notes(std::int32_t first, int count) {
    std::vector<ReceivedMessage> notes;
    for (std::int32_t id = first; id < first + count; ++id) {
        notes.push_back({id, 1700000000 + id, "10002", "note " + std::to_string(id)});
    }
    return notes;
}

// Reduces notes to their ids in order, so a test can compare what Write handed back with a plain
// vector.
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
        // Set before Open, so the store retries kept notes every 20 ms and the polling tests see
        // the timer's writes well inside their 5000 ms bound.
        started->Notes().SetRetryInterval(20ms);
        started->Open(member);
        return started;
    }
    // The received notes in the member's history, by id.
    Rows History(const std::string& member = kMember) {
        // Opens a fresh raw connection on each call, so it sees only what was committed to the
        // member's msg.db.
        RawDb raw(StoreFile(folder, member));
        return raw.Query("SELECT id FROM history_1_3 ORDER BY id");
    }
    PendingNotesFile SideFile(const std::string& member = kMember) {
        // The pending notes file lives in the member's folder, beside msg.db.
        return PendingNotesFile(StoreFile(folder, member).parent_path());
    }

    FaultyDisk disk;  // before any store opens, so that every store runs on it
    TempFolder folder;
    // Declared after disk and folder, so it is built after them and destroyed before them. The
    // store therefore closes before the folder goes and before the fault is lifted.
    std::unique_ptr<UserStore> store = Start();
};

}  // namespace

TEST_F(ReceivedNotesWriterTest, KeptNotesOutliveAReconnectAndTheExitAndAreStoredOnce) {
    // With the disk full, Write still reports all three notes as new, and Kept counts them as held
    // outside the store.
    disk.Fail(folder.Path(), DiskFault::Full);
    EXPECT_EQ(Ids(store->Notes().Write(Notes(1, 3))), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(store->Notes().Kept(kMember), 3u);
    // The offline fetch of the next login brings them again: they were shown already.
    store->Open(kMember);
    EXPECT_TRUE(store->Notes().Write(Notes(1, 3)).empty());
    EXPECT_EQ(Ids(store->Notes().Write(Notes(3, 2))), (std::vector<std::int32_t>{4}));
    // Close saves the four kept notes to the side file. The full disk leaves the history empty.
    store->Close();
    EXPECT_EQ(Ids(SideFile().Load().records), (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(History().empty());

    // Room again, and the next start takes them in.
    disk.Heal();
    // After Heal, the open in Start takes the side file into the history and deletes it. Kept
    // drops to 0, and rewriting notes 1 to 4 returns nothing and adds no row.
    store = Start();
    EXPECT_EQ(History(), (Rows{{"1"}, {"2"}, {"3"}, {"4"}}));
    EXPECT_FALSE(fs::exists(SideFile().Path()));
    EXPECT_EQ(store->Notes().Kept(kMember), 0u);
    EXPECT_TRUE(store->Notes().Write(Notes(1, 4)).empty());
    EXPECT_EQ(History().size(), 4u);
}

TEST_F(ReceivedNotesWriterTest, OnceTheStoreCanBeWrittenTheTimerWritesTheKeptNotes) {
    std::int32_t first = 1;
    // Each pass stores three new notes, so the history grows from 0 to 3 rows and then from 3 to
    // 6.
    for (const DiskFault fault : {DiskFault::Full, DiskFault::ReadOnlyOpens}) {
        SCOPED_TRACE(static_cast<int>(fault));
        disk.Fail(folder.Path(), fault);
        store->Open(kMember);
        ASSERT_EQ(store->Notes().Write(Notes(first, 3)).size(), 3u);
        // Before Heal the new notes are only kept: the history still holds just the earlier
        // passes' first - 1 rows.
        EXPECT_EQ(History().size(), static_cast<size_t>(first - 1));
        disk.Heal();
        // No reopen follows Heal, so only the retry timer can have written the kept notes here.
        EXPECT_TRUE(PollUntil([&] { return store->Notes().Kept(kMember) == 0; }, 5000ms));
        first += 3;
        EXPECT_EQ(History().size(), static_cast<size_t>(first - 1));
        EXPECT_FALSE(fs::exists(SideFile().Path()));
    }
}

TEST_F(ReceivedNotesWriterTest, AnotherMembersNotesWaitForThatMembersStore) {
    // The fixture's store is replaced by one opened for 7002, then switched to kMember before the
    // disk fills.
    store = Start("7002");
    store->Open(kMember);
    disk.Fail(folder.Path(), DiskFault::Full);
    ASSERT_EQ(store->Notes().Write(Notes(1, 2)).size(), 2u);
    // Switching to 7002 while kMember's notes are still kept leaves them waiting for kMember's
    // store.
    store->Open("7002");
    disk.Heal();
    // Once healed, 7002's own note goes straight into 7002's history. Notes 1 and 2 stay in
    // kMember's side file.
    EXPECT_EQ(Ids(store->Notes().Write(Notes(10, 1))), (std::vector<std::int32_t>{10}));
    EXPECT_EQ(History("7002"), (Rows{{"10"}}));
    EXPECT_EQ(Ids(SideFile().Load().records), (std::vector<std::int32_t>{1, 2}));

    // Reopening kMember's store takes its waiting notes in and removes the side file.
    store->Open(kMember);
    EXPECT_EQ(History(), (Rows{{"1"}, {"2"}}));
    EXPECT_FALSE(fs::exists(SideFile().Path()));
}

namespace {

// What lies at "pending-notes.txt" when a member's store opens.
struct SideFileCase {
    const char* name;
    // Creates whatever the case places at the side file's path before the store opens.
    std::function<void(const fs::path& file)> make;
    std::set<std::int32_t> stored;  // the notes the history holds afterwards
    // What was moved aside; not_found: nothing, the file is large and taken in steps.
    fs::file_type asideType;
};

// One tab-separated side file record: id, a fixed date, the Base64 of the uid, and the body
// exactly as passed, ending in a newline.
std::string NoteLine(std::int32_t id, const std::string& uid, const std::string& body) {
    return std::to_string(id) + "\t1700000000\t" + Base64Encode(uid) + "\t" + body + "\n";
}

// A header line followed by records 1 to notes, each with a Base64 body. SideFileText(2) holds the
// header and two records.
std::string SideFileText(std::int32_t notes) {
    std::string text = "lumora pending notes 1\n";
    for (std::int32_t id = 1; id <= notes; ++id) {
        text += NoteLine(id, "10002", Base64Encode("note " + std::to_string(id)));
    }
    return text;
}

// The types of what was moved aside in the folder.
std::vector<fs::file_type> SetAside(const fs::path& folder) {
    std::vector<fs::file_type> types;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Only entries the store renamed with the rejected- prefix count; other files in the
        // folder are ignored.
        if (entry.path().filename().string().starts_with("pending-notes.txt.rejected-")) {
            // symlink_status reports a moved link as a link rather than as the type of its target.
            types.push_back(entry.symlink_status().type());
        }
    }
    return types;
}

}  // namespace

// Whatever lies in the member's folder, the store opens and closes at once: what the
// program could not have written is moved aside untouched, as is a file with lines that
// do not read (its other lines are taken), and a large one is taken in steps.
TEST_F(ReceivedNotesWriterTest, WhateverLiesInTheSideFileTheStoreOpensAndClosesAtOnce) {
    const std::string good = SideFileText(2);
    // Returns a maker that writes text at the path and then sets its permission bits to mode.
    const auto write = [](const std::string& text, fs::perms mode) {
        return [text, mode](const fs::path& file) {
            WriteText(file, text);
            fs::permissions(file, mode);
        };
    };
    const fs::perms own = fs::perms::owner_read | fs::perms::owner_write;
    // In the malformed case, the records with id -5, with a uid holding path separators and with a
    // garbled body are dropped. Notes 5 and 6 are stored and the file is still set aside.
    std::vector<SideFileCase> cases = {
        {"FIFO",
         [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
         {},
         fs::file_type::fifo},
        {"folder",
         [](const fs::path& file) { fs::create_directory(file); },
         {},
         fs::file_type::directory},
        {"link to /dev/zero",
         [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
         {},
         fs::file_type::symlink},
        {"link to a good file",
         [good](const fs::path& file) {
             // The link's target is a well-formed side file, so this case checks that the link
             // itself is set aside although its target would read.
             WriteText(file.string() + ".elsewhere", good);
             fs::create_symlink(file.string() + ".elsewhere", file);
         },
         {},
         fs::file_type::symlink},
        {"mode 0666",
         write(good, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                         ~fs::perms::others_exec),
         {},
         fs::file_type::regular},
        {"larger than the bound",
         [good](const fs::path& file) {
             WriteText(file, good);
             // Extends the good text with zero bytes to one byte past the bound.
             fs::resize_file(file, SideFile::kMaxBytes + 1);
         },
         {},
         fs::file_type::regular},
        {"malformed lines",
         write("lumora pending notes 1\n" + NoteLine(5, "10002", "b2s=") +
                   NoteLine(-5, "10002", "b2s=") + NoteLine(7, "../../etc", "b2s=") +
                   NoteLine(8, "10002", "b2s*garbled") + NoteLine(6, "10003", "b2s="),
               own),
         {5, 6},
         fs::file_type::regular},
        {"700,000 notes", write(SideFileText(700000), own), {}, fs::file_type::not_found},
    };
    // Handing the file to another owner with chown needs root, so this case runs only then.
    if (geteuid() == 0) {
        cases.push_back({"another owner's file",
                         [good](const fs::path& file) {
                             WriteText(file, good);
                             ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
                         },
                         {},
                         fs::file_type::regular});
    }
    for (const SideFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own program folder, so asides and stores from earlier cases cannot be
        // counted.
        TempFolder program;
        const fs::path file = StoreFile(program, kMember).parent_path() / "pending-notes.txt";
        fs::create_directories(file.parent_path());
        c.make(file);
        // No retry interval is set here, so the store runs with its own default between the open
        // and the Close.
        UserStore started(program.Path());
        started.Open(kMember);
        started.Close();

        std::set<std::int32_t> stored;
        RawDb raw(StoreFile(program, kMember));
        for (const auto& row : raw.Query("SELECT id FROM history_1_3")) {
            stored.insert(std::stoi(row[0]));
        }
        const std::vector<fs::file_type> aside = SetAside(file.parent_path());
        // not_found marks the large file: nothing is set aside and only part of it is written.
        if (c.asideType == fs::file_type::not_found) {
            // One step at the open, the newest first; the retry thread may have done more.
            ASSERT_GE(stored.size(), ReceivedNotesWriter::kNotesPerStep);
            // The stored notes form the newest unbroken run. If 500 were stored, the lowest id
            // would be 700000 - 500 + 1 = 699501.
            EXPECT_EQ(*stored.begin(), 700000 - static_cast<std::int32_t>(stored.size()) + 1);
            EXPECT_EQ(*stored.rbegin(), 700000);
            EXPECT_TRUE(aside.empty());
            // What the first step did not write waits in the side file.
            EXPECT_EQ(PendingNotesFile(file.parent_path()).Load().records.size(), 700000u);
        } else {
            EXPECT_EQ(stored, c.stored);
            EXPECT_EQ(aside, std::vector<fs::file_type>{c.asideType});
            // symlink_status does not follow links, so this also proves no dangling link is left
            // at the path.
            EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        }
    }
    // Setting the link aside must not have touched the device it pointed to.
    EXPECT_TRUE(fs::is_character_file("/dev/zero"));
}

// Every page of the store is damaged while the client runs; the mail and a sent message
// written afterwards go on reading through the connection's cache.
TEST_F(ReceivedNotesWriterTest, MessagesWrittenAfterTheStoreWasDamagedInUseReachTheNextStore) {
    // One pass reads from the damaged store before closing; the other meets the damage only at
    // Close.
    for (const bool readInUse : {false, true}) {
        SCOPED_TRACE(readInUse ? "a read finds the damage" : "found at exit");
        TempFolder program;
        const fs::path file = StoreFile(program, kMember);
        {
            UserStore before(program.Path());
            before.Open(kMember);
            // 300 notes and one sent message are committed and the store closed, so they are in
            // the file the running store will damage.
            ASSERT_EQ(before.Notes().Write(Notes(1, 300)).size(), 300u);
            before.Notes().WriteSent({1700000500, "10003", "earlier"});
            before.Close();
        }
        UserStore running(program.Path());
        running.Notes().SetRetryInterval(20ms);
        running.Open(kMember);
        ASSERT_EQ(running.Notes().Write(Notes(999, 1)).size(), 1u);
        std::string bytes = ReadText(file);
        // Every byte of the open store's file is overwritten while the running store still holds
        // its connection.
        std::fill(bytes.begin(), bytes.end(), '\xff');
        WriteText(file, bytes);

        // Writes after the damage still report all three notes as new.
        ASSERT_EQ(Ids(running.Notes().Write(Notes(1000, 3))),
                  (std::vector<std::int32_t>{1000, 1001, 1002}));
        running.Notes().WriteSent({1700002000, "10002", "sent after the damage"});
        if (readInUse) {
            // The read meets the damage, and the connection is replaced exactly once.
            running.Message().LoadPage("10002", 1000, 1);
            EXPECT_EQ(running.Connection().Replacements(), 1u);
        }
        running.Close();

        // The next store finds notes 1000 to 1002 and only the sent message written after the
        // damage. The 300 earlier notes and the earlier sent message are absent.
        UserStore next(program.Path());
        next.Open(kMember);
        next.Close();
        RawDb raw(file);
        EXPECT_EQ(raw.Query("SELECT id FROM history_1_3 WHERE id >= 1000 ORDER BY id"),
                  (Rows{{"1000"}, {"1001"}, {"1002"}}));
        EXPECT_EQ(raw.Query("SELECT body FROM history_1_3 WHERE IsSendto=1"),
                  (Rows{{"sent after the damage"}}));
    }
}

TEST_F(ReceivedNotesWriterTest, SentMessagesTheStoreCannotTakeAreKeptUntilItCan) {
    const auto sent = [](int n) {
        return SentMessage{1700000000 + n, "10002", "sent " + std::to_string(n)};
    };
    disk.Fail(folder.Path(), DiskFault::Full);
    // WriteSent returns false when the store refuses the row, and the message is kept; Kept counts
    // it with received notes.
    EXPECT_FALSE(store->Notes().WriteSent(sent(1)));
    EXPECT_FALSE(store->Notes().WriteSent(sent(2)));
    EXPECT_EQ(store->Notes().Kept(kMember), 2u);
    // Close saves the two kept sent messages to their own file at SentPath, in the order they were
    // written.
    store->Close();
    EXPECT_EQ(SideFile().LoadSent().records, (std::vector<SentMessage>{sent(1), sent(2)}));
    // The received notes' file stays as a program without sent messages reads it.
    EXPECT_FALSE(fs::exists(SideFile().Path()));

    disk.Heal();
    // The healed open takes the saved sent messages in. The next fault keeps sent(3) for the timer
    // to write after Heal.
    store = Start();
    disk.Fail(folder.Path(), DiskFault::Full);
    EXPECT_FALSE(store->Notes().WriteSent(sent(3)));
    disk.Heal();
    EXPECT_TRUE(PollUntil([&] { return store->Notes().Kept(kMember) == 0; }, 5000ms));
    // The return of this call is not checked: sent(4) is counted only once Kept is back to 0.
    store->Notes().WriteSent(sent(4));
    EXPECT_TRUE(PollUntil([&] { return store->Notes().Kept(kMember) == 0; }, 5000ms));
    RawDb raw(StoreFile(folder, kMember));
    // Ordered by Date, all four sent messages are present once, and their saved file is gone.
    EXPECT_EQ(raw.Query("SELECT body FROM history_1_3 WHERE IsSendto=1 ORDER BY Date"),
              (Rows{{"sent 1"}, {"sent 2"}, {"sent 3"}, {"sent 4"}}));
    EXPECT_FALSE(fs::exists(SideFile().SentPath()));
}

// The member's window does not wait while another thread holds the writer (a large side
// file saved, a store reopened): the sent messages are written after it, in order, once.
TEST_F(ReceivedNotesWriterTest, ASentMessageDoesNotWaitForAStepOfAnotherThread) {
    const auto sent = [](int n) {
        return SentMessage{1700000000 + n, "10002", "sent " + std::to_string(n)};
    };
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread login([&] {
        // Switch runs the callback while holding the writer. The callback signals entry and then
        // blocks until the main thread releases it.
        store->Notes().Switch([&] {
            entered.set_value();
            released.wait();
        });
    });
    // The sent writes start only once the other thread is known to hold the writer.
    entered.get_future().wait();
    auto writes = std::async(std::launch::async, [&] {
        store->Notes().WriteSent(sent(1));
        store->Notes().WriteSent(sent(2));
    });
    // The writes must finish within 10 s while the writer is still held. Releasing comes only
    // after this check, so a blocking WriteSent would make returned false rather than hang the
    // test.
    const bool returned = writes.wait_for(10s) == std::future_status::ready;
    release.set_value();
    login.join();
    writes.wait();
    EXPECT_TRUE(returned);

    // Ordered by rowid, the sent messages after the release show insertion order: 1, 2, then 3.
    EXPECT_TRUE(PollUntil([&] { return store->Notes().Kept(kMember) == 0; }, 5000ms));
    store->Notes().WriteSent(sent(3));
    EXPECT_TRUE(PollUntil([&] { return store->Notes().Kept(kMember) == 0; }, 5000ms));
    RawDb raw(StoreFile(folder, kMember));
    EXPECT_EQ(raw.Query("SELECT body FROM history_1_3 WHERE IsSendto=1 ORDER BY rowid"),
              (Rows{{"sent 1"}, {"sent 2"}, {"sent 3"}}));
}
