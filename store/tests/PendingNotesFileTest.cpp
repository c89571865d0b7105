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

const std::vector<ReceivedMessage> kNotes = {
    {7, 1700000000, "10002", "\xc4\xe3\xba\xc3 <b>hi</b>"},
    {-2, -5, "10003", "tab\there\nnew line\r\nand \x81\x30\x81\x30"},
    {2147483647, 4102444800, "10004", ""},
};

}  // namespace

TEST(PendingNotesFile, HoldsTheNotesWholeForTheMemberAlone) {
    const ScopedUmask permissive(0);
    TempFolder folder;
    const PendingNotesFile file(folder.Path());
    EXPECT_EQ(file.Path(), fs::path(folder.Path()) / "pending-notes.txt");
    EXPECT_TRUE(file.Load().empty());

    ASSERT_TRUE(file.Save(kNotes));
    EXPECT_EQ(file.Load(), kNotes);
    EXPECT_EQ(fs::status(file.Path()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Replaced as a whole: nothing left beside it.
    ASSERT_TRUE(file.Save({kNotes[1]}));
    EXPECT_EQ(file.Load(), std::vector<ReceivedMessage>{kNotes[1]});
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);

    ASSERT_TRUE(file.Save({}));
    EXPECT_FALSE(fs::exists(file.Path()));
    EXPECT_TRUE(file.Save({}));
}

TEST(PendingNotesFile, ALineThatDoesNotReadAsANoteIsSkipped) {
    TempFolder folder;
    const PendingNotesFile file(folder.Path());
    const std::string good = "5\t100\t" + Base64Encode("10002") + "\t" + Base64Encode("ok") + "\n";
    const std::string uid = Base64Encode("10002");
    struct Case {
        const char* name;
        std::string text;
        size_t notes;
    };
    const std::vector<Case> cases = {
        {"another kind of file", "something else\n" + good, 0},
        {"no header line end", "lumora pending notes 1", 0},
        {"id not a number", "lumora pending notes 1\nx\t100\t" + uid + "\tYQ==\n" + good, 1},
        {"id out of range", "lumora pending notes 1\n2147483648\t1\t" + uid + "\tYQ==\n" + good, 1},
        {"time with a tail", "lumora pending notes 1\n1\t100s\t" + uid + "\tYQ==\n" + good, 1},
        {"a field short", "lumora pending notes 1\n1\t100\t" + uid + "\n" + good, 1},
        {"a field too many", "lumora pending notes 1\n1\t1\t" + uid + "\tYQ==\tYQ==\n" + good, 1},
        {"no sender", "lumora pending notes 1\n1\t100\t\tYQ==\n" + good, 1},
        {"cut off last line", "lumora pending notes 1\n" + good + "6\t100\t" + uid, 1},
        {"empty lines", "lumora pending notes 1\n\n" + good + "\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(file.Path(), c.text);
        const std::vector<ReceivedMessage> notes = file.Load();
        ASSERT_EQ(notes.size(), c.notes);
        if (c.notes == 1) {
            EXPECT_EQ(notes[0], (ReceivedMessage{5, 100, "10002", "ok"}));
        }
    }
}

TEST(PendingNotesFile, AFolderThatIsGoneFailsTheSave) {
    TempFolder folder;
    const PendingNotesFile file(fs::path(folder.Path()) / "gone");
    EXPECT_FALSE(file.Save(kNotes));
    EXPECT_TRUE(file.Load().empty());
}
