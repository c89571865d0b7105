/*
 * Checks which lines of an emoticon INI file EmoticonList::Load keeps, in what order, and how each
 * line's picture path is built from the given folder. It also checks that every Load call replaces
 * the previous entries rather than adding to them.
 */
#include <gtest/gtest.h>

#include "chat/EmoticonList.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFile.h"

namespace {

TEST(EmoticonListTest, UsableLinesInFileOrder) {
    const TempFolder folder;
    const std::string dir = folder.Path();
    WriteText(dir + "1.gif", "GIF89a");
    WriteText(dir + "2.png", "PNG");
    WriteText(dir + "empty.gif", "");
    WriteText(dir + "emoticon.ini",
              "/:)|1.gif\r\nno bar\n|1.gif\n[x]|missing.gif\n[e]|empty.gif\n[b]|2.png\n\n");
    EmoticonList list;
    list.Load(dir + "emoticon.ini", dir);
    // Only two of the lines survive. The others fail as follows: "no bar" has no "|", "|1.gif" has
    // no code, missing.gif does not exist, empty.gif has no bytes, and the blank line holds
    // nothing. The "\r" of the first line does not reach its path.
    ASSERT_EQ(list.Entries().size(), 2u);
    EXPECT_EQ(list.Entries()[0].code, "/:)");
    EXPECT_EQ(list.Entries()[0].path, dir + "1.gif");
    EXPECT_EQ(list.Entries()[1].code, "[b]");

    // The windows may judge the pictures themselves.
    list.Load(dir + "emoticon.ini", dir,
              [](const std::string& path) { return path.ends_with(".png"); });
    // The predicate passes only 2.png, so this time the 1.gif line is dropped as well.
    ASSERT_EQ(list.Entries().size(), 1u);
    EXPECT_EQ(list.Entries()[0].code, "[b]");

    // An INI file that does not exist clears the list instead of leaving the earlier entries.
    list.Load(dir + "none.ini", dir);
    EXPECT_TRUE(list.Entries().empty());
}

}  // namespace
