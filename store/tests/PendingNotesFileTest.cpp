/*
 * Tests the side files that hold received and sent notes between runs. A load reads a versioned
 * header and then tab-separated lines. A save replaces the whole file with owner-only permissions,
 * or removes the file when the list is empty. A file with any unreadable line is renamed with a
 * .rejected- suffix, while its readable lines are still returned.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/Base64.h"
#include "store/PendingNotesFile.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFile.h"

namespace fs = std::filesystem;

namespace {

// Edge values a line must carry intact: the largest int id, a negative time, an empty body, and
// bodies holding tabs, line ends and markup.
const std::vector<ReceivedMessage> kNotes = {
    {7, 1700000000, "10002", "\xc4\xe3\xba\xc3 <b>hi</b>"},
    {1, -5, "10003", "tab\there\nnew line\r\nand \x81\x30\x81\x30"},
    {2147483647, 4102444800, "10004", ""},
};

const std::vector<SentMessage> kSent = {
    {1700000001, "10002", "\xc4\xe3\xba\xc3\r\nsecond line"},
    {1700000002, "10005", "<a href=\"x\">&amp;</a>"},
};

// The files moved aside in the folder, by name.
std::vector<std::string> SetAside(const std::string& folder) {
    // Only names containing .rejected- count, so the live notes and sent files are ignored.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".rejected-") != std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace

TEST(PendingNotesFile, HoldsTheNotesWholeForTheMemberAlone) {
    // With a zero umask, new files would get wide permissions, so the owner-only check below shows
    // that the file code sets the permissions itself.
    const ScopedUmask permissive(0);
    TempFolder folder;
    const PendingNotesFile file(folder.Path());
    EXPECT_EQ(file.Path(), fs::path(folder.Path()) / "pending-notes.txt");
    EXPECT_EQ(file.SentPath(), fs::path(folder.Path()) / "pending-sent.txt");
    // A missing file loads as empty and is not counted as set aside.
    EXPECT_TRUE(file.Load().records.empty());
    EXPECT_FALSE(file.Load().setAside);

    ASSERT_TRUE(file.Save(kNotes));
    ASSERT_TRUE(file.SaveSent(kSent));
    EXPECT_EQ(file.Load().records, kNotes);
    EXPECT_EQ(file.LoadSent().records, kSent);
    for (const fs::path& path : {file.Path(), file.SentPath()}) {
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    // Replaced as a whole: nothing left beside it.
    ASSERT_TRUE(file.Save({kNotes[1]}));
    EXPECT_EQ(file.Load().records, std::vector<ReceivedMessage>{kNotes[1]});
    // Two entries means only the notes and sent files remain; no temporary file is left behind by
    // the replace.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 2);

    ASSERT_TRUE(file.Save({}));
    ASSERT_TRUE(file.SaveSent({}));
    // Saving an empty list removes the file instead of leaving a header alone. Saving empty again,
    // with no file present, still succeeds.
    EXPECT_FALSE(fs::exists(file.Path()));
    EXPECT_FALSE(fs::exists(file.SentPath()));
    EXPECT_TRUE(file.Save({}));
    EXPECT_TRUE(SetAside(folder.Path()).empty());
}

TEST(PendingNotesFile, AFileWithALineThatDoesNotReadIsSetAsideAndItsOtherLinesTaken) {
    TempFolder folder;
    const PendingNotesFile file(folder.Path());
    const std::string uid = Base64Encode("10002");
    // A line holds an id, a time, a Base64 sender and a Base64 body, split by tabs and ended by a
    // newline.
    const std::string good = "5\t100\t" + uid + "\t" + Base64Encode("ok") + "\n";
    const std::string header = "lumora pending notes 1\n";
    struct Case {
        const char* name;
        std::string text;
        size_t notes;
    };
    // A fault in the header yields no notes at all, while a fault in one line drops only that line
    // and keeps the good one. Ids must lie in 1 to 2147483647, and senders must decode to digits.
    // Base64 must be padded and free of spaces. A last line without its newline is dropped.
    const std::vector<Case> cases = {
        {"another kind of file", "something else\n" + good, 0},
        {"a newer kind", "lumora pending notes 2\n" + good, 0},
        {"no header line end", "lumora pending notes 1", 0},
        {"id not a number", header + "x\t100\t" + uid + "\tYQ==\n" + good, 1},
        {"id out of range", header + "2147483648\t1\t" + uid + "\tYQ==\n" + good, 1},
        {"id below one", header + "-5\t1\t" + uid + "\tYQ==\n" + good, 1},
        {"id zero", header + "0\t1\t" + uid + "\tYQ==\n" + good, 1},
        {"time with a tail", header + "1\t100s\t" + uid + "\tYQ==\n" + good, 1},
        {"a field short", header + "1\t100\t" + uid + "\n" + good, 1},
        {"a field too many", header + "1\t1\t" + uid + "\tYQ==\tYQ==\n" + good, 1},
        {"no sender", header + "1\t100\t\tYQ==\n" + good, 1},
        {"sender names a folder", header + "1\t1\t" + Base64Encode("../../etc") + "\tYQ==\n" + good,
         1},
        {"sender with a letter", header + "1\t1\t" + Base64Encode("1000a") + "\tYQ==\n" + good, 1},
        {"garbled Base64 body", header + "1\t1\t" + uid + "\tY$Q=\n" + good, 1},
        {"Base64 without padding", header + "1\t1\t" + uid + "\tYQ\n" + good, 1},
        {"Base64 sender with spaces", header + "1\t1\tMT Aw MDI=\tYQ==\n" + good, 1},
        {"cut off last line", header + good + "6\t100\t" + uid, 1},
        {"empty line", header + "\n" + good, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same path, and its set-aside copy is removed at the end so that
        // the next case finds exactly one.
        WriteText(file.Path(), c.text);
        const auto loaded = file.Load();
        EXPECT_TRUE(loaded.setAside);
        ASSERT_EQ(loaded.records.size(), c.notes);
        if (c.notes == 1) {
            EXPECT_EQ(loaded.records[0], (ReceivedMessage{5, 100, "10002", "ok"}));
        }
        // Kept whole for the member to look at, and gone from where the next start looks.
        EXPECT_FALSE(fs::exists(fs::symlink_status(file.Path())));
        const std::vector<std::string> aside = SetAside(folder.Path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(aside[0].starts_with("pending-notes.txt.rejected-"));
        EXPECT_EQ(ReadText(fs::path(folder.Path()) / aside[0]), c.text);
        fs::remove(fs::path(folder.Path()) / aside[0]);
    }
}

TEST(PendingNotesFile, ASentLineThatDoesNotReadSetsTheFileAside) {
    TempFolder folder;
    const PendingNotesFile file(folder.Path());
    const std::string good = "100\t" + Base64Encode("10002") + "\t" + Base64Encode("ok") + "\n";
    // A sent line has three fields: time, sender and body. The second line's sender decodes to a
    // path rather than digits, so that line is rejected.
    WriteText(file.SentPath(),
              "lumora pending sent 1\n" + good + "100\t" + Base64Encode("../x") + "\tYQ==\n");
    const auto loaded = file.LoadSent();
    EXPECT_TRUE(loaded.setAside);
    EXPECT_EQ(loaded.records, (std::vector<SentMessage>{{100, "10002", "ok"}}));
    EXPECT_EQ(SetAside(folder.Path()).size(), 1u);
}

TEST(PendingNotesFile, AFolderThatIsGoneFailsTheSave) {
    TempFolder folder;
    // This folder never exists, so both saves fail and the load comes back empty.
    const PendingNotesFile file(fs::path(folder.Path()) / "gone");
    EXPECT_FALSE(file.Save(kNotes));
    EXPECT_FALSE(file.SaveSent(kSent));
    EXPECT_TRUE(file.Load().records.empty());
}
