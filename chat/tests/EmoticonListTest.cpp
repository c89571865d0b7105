#include <gtest/gtest.h>

#include "chat/EmoticonList.h"
#include "settings/tests/SettingsTestFolder.h"

namespace {

TEST(EmoticonListTest, UsableLinesInFileOrder) {
    SettingsTestFolder folder;
    folder.Write("1.gif", "GIF89a");
    folder.Write("2.png", "PNG");
    folder.Write("empty.gif", "");
    folder.Write("emoticon.ini",
                 "/:)|1.gif\r\nno bar\n|1.gif\n[x]|missing.gif\n[e]|empty.gif\n[b]|2.png\n\n");
    EmoticonList list;
    list.Load(folder.PathOf("emoticon.ini"), folder.Folder());
    ASSERT_EQ(list.Entries().size(), 2u);
    EXPECT_EQ(list.Entries()[0].code, "/:)");
    EXPECT_EQ(list.Entries()[0].path, folder.PathOf("1.gif"));
    EXPECT_EQ(list.Entries()[1].code, "[b]");

    // The windows may judge the pictures themselves.
    list.Load(folder.PathOf("emoticon.ini"), folder.Folder(),
              [](const std::string& path) { return path.ends_with(".png"); });
    ASSERT_EQ(list.Entries().size(), 1u);
    EXPECT_EQ(list.Entries()[0].code, "[b]");

    list.Load(folder.PathOf("none.ini"), folder.Folder());
    EXPECT_TRUE(list.Entries().empty());
}

}  // namespace
