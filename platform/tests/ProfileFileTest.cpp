/*
 * Exercises ProfileFile, which reads and writes sectioned key=value text. Lookups ignore case,
 * trim spaces, take the first duplicate and fall back to a default. Writes change only the
 * targeted line and keep comments, spelling and line ends; they refuse names that would break the
 * format and fail instead of overwriting a file they cannot read. Large or binary lines survive a
 * rewrite, and concurrent writers through one object lose no keys.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/ProfileFile.h"
#include "tests/support/IsolatedUserFolders.h"
#include "tests/support/TextFile.h"

namespace {

class ProfileFileTest : public testing::Test {
protected:
    // path_ is declared before file_, so it is already built when file_ is constructed from it.
    std::filesystem::path path_ = IsolatedUserFolders::Root() / "setup.ini";
    ProfileFile file_{path_.string()};

    void SetUp() override { std::filesystem::remove(path_); }
};

TEST_F(ProfileFileTest, ReadsByTheProfileRules) {
    // Comments and keys before the first section are unreachable. Section and key names ignore
    // case and surrounding spaces, the first of two equal keys wins, and both CRLF and LF line
    // ends are read. A section that appears twice is searched in both places, which is why id=42
    // under the second [user] is found.
    WriteText(path_,
              "; comment=ignored\r\n"
              "orphan=before any section\r\n"
              "[User]\r\n"
              "  Name  =  张三 li  \r\n"
              "name=second wins never\r\n"
              "empty=\r\n"
              "[setup]\n"
              "x = 12abc\n"
              "y=abc\n"
              "z=-5\n"
              "w=  +7\n"
              "[ spaced ]\n"
              "k=v\n"
              "[user]\n"
              "id=42\n");
    const struct {
        const char* section;
        const char* key;
        std::string value;
    } strings[] = {
        {"user", "name", "张三 li"}, {"USER", "NAME", "张三 li"},   {"user", "empty", ""},
        {"user", "missing", "dflt"}, {"nosection", "name", "dflt"}, {"spaced", "k", "v"},
        {"user", "id", "42"},        {"user", "orphan", "dflt"},    {"user", "; comment", "dflt"},
    };
    for (const auto& c : strings) {
        EXPECT_EQ(file_.GetString(c.section, c.key, "dflt"), c.value) << c.section << "/" << c.key;
    }
    const struct {
        const char* key;
        int value;
    } ints[] = {{"x", 12}, {"y", 0}, {"z", -5}, {"w", 7}, {"missing", 99}};
    for (const auto& c : ints) {
        EXPECT_EQ(file_.GetInt("setup", c.key, 99), c.value) << c.key;
    }
    // The size argument caps the result in bytes: 3 keeps exactly the three UTF-8 bytes of the
    // first character, and it also truncates the default, so "default" becomes "def".
    EXPECT_EQ(file_.GetString("user", "name", "", 3), "张");
    EXPECT_EQ(file_.GetString("user", "missing", "default", 3), "def");
}

TEST_F(ProfileFileTest, MissingFileReadsDefaults) {
    EXPECT_FALSE(file_.Exists());
    EXPECT_EQ(file_.GetString("user", "name", "x"), "x");
    EXPECT_EQ(file_.GetInt("setup", "SaveAccount", 1), 1);
}

TEST_F(ProfileFileTest, WritesKeepEverythingElse) {
    const struct {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    } cases[] = {
        {"replace keeps spelling, comment and line ends",
         "; note\r\n[User]\r\nName = old\r\nid=1\r\n", "user", "NAME", "new",
         "; note\r\n[User]\r\nName=new\r\nid=1\r\n"},
        {"first of two equal keys is replaced", "[a]\nk=1\nk=2\n", "a", "k", "3",
         "[a]\nk=3\nk=2\n"},
        {"new key goes after the section's last line", "[a]\nk=1\n\n[b]\nm=2\n", "a", "n", "x",
         "[a]\nk=1\nn=x\n\n[b]\nm=2\n"},
        {"new section at the end in the file's line ends", "[a]\r\nk=1", "b", "n", "x",
         "[a]\r\nk=1\r\n[b]\r\nn=x\r\n"},
        {"section header on the last line without line end", "[a]", "a", "k", "v", "[a]\nk=v\n"},
        {"line breaks in a value cannot add keys", "", "user", "name", "bob\n[user]\npassword=x",
         "[user]\nname=bob\n"},
    };
    for (const auto& c : cases) {
        WriteText(path_, c.before);
        EXPECT_TRUE(file_.WriteString(c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(ReadText(path_), c.after) << c.name;
    }
}

TEST_F(ProfileFileTest, WriteCreatesFileAndReadsBack) {
    ASSERT_TRUE(file_.WriteString("im", "run", "1"));
    ASSERT_TRUE(file_.WriteInt("setup", "x", -12));
    EXPECT_TRUE(file_.Exists());
    // A file created from nothing uses LF line ends, with sections in the order they were first
    // written.
    EXPECT_EQ(ReadText(path_), "[im]\nrun=1\n[setup]\nx=-12\n");
    EXPECT_EQ(file_.GetInt("setup", "x", 0), -12);
    EXPECT_EQ(file_.GetString("im", "run"), "1");
}

TEST_F(ProfileFileTest, RefusesNamesThatWouldBreakTheFormat) {
    // A "]" in a section, an "=" in a key, an empty key or a newline in a name are refused, and no
    // file is created for them.
    EXPECT_FALSE(file_.WriteString("a]b", "k", "v"));
    EXPECT_FALSE(file_.WriteString("a", "k=j", "v"));
    EXPECT_FALSE(file_.WriteString("a", "", "v"));
    EXPECT_FALSE(file_.WriteString("a\n", "k", "v"));
    EXPECT_FALSE(file_.Exists());
}

TEST_F(ProfileFileTest, DeleteKeyRemovesEveryCopyOnly) {
    WriteText(path_, "[a]\nk=1\nm=2\nK=3\n[b]\nk=4\n");
    // Every case-insensitive copy in the section is removed, k and K alike, while k in [b] stays.
    // Deleting an absent key, or deleting from a missing file, counts as success and creates
    // nothing.
    EXPECT_TRUE(file_.DeleteKey("a", "k"));
    EXPECT_EQ(ReadText(path_), "[a]\nm=2\n[b]\nk=4\n");
    EXPECT_TRUE(file_.DeleteKey("a", "absent"));
    std::filesystem::remove(path_);
    EXPECT_TRUE(file_.DeleteKey("a", "k"));
    EXPECT_FALSE(file_.Exists());
}

TEST_F(ProfileFileTest, UnwritableFolderFailsAndUnreadableFileIsNotOverwritten) {
    ProfileFile nowhere((IsolatedUserFolders::Root() / "no" / "such" / "setup.ini").string());
    // A missing parent folder is not created, so the write fails.
    EXPECT_FALSE(nowhere.WriteString("a", "k", "v"));
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    WriteText(path_, "[a]\nk=1\n");
    chmod(path_.c_str(), 0200);
    // A file the writer cannot read (mode 0200) makes the write fail instead of replacing the file
    // with only the new key. The original content is checked after read permission is restored.
    EXPECT_FALSE(file_.WriteString("a", "m", "2"));
    chmod(path_.c_str(), 0600);
    EXPECT_EQ(ReadText(path_), "[a]\nk=1\n");
}

TEST_F(ProfileFileTest, HugeAndBinaryLinesDoNotHurt) {
    std::string garbage(3 << 20, 'x');
    for (size_t i = 0; i < garbage.size(); i += 7) {
        garbage[i] = static_cast<char>(i * 131);
    }
    const std::string head = "[a]\nbig=" + garbage + "\n" + garbage + "\n[b]\n";
    WriteText(path_, head + "k=1\n");
    // A read value is capped at 259 bytes, however long the line is.
    EXPECT_EQ(file_.GetString("a", "big").size(), 259u);
    EXPECT_EQ(file_.GetInt("b", "k", 0), 1);
    EXPECT_TRUE(file_.WriteString("b", "k", "2"));
    EXPECT_EQ(file_.GetInt("b", "k", 0), 2);
    // The two 3 MiB lines must survive the rewrite byte for byte. A plain == keeps gtest from
    // printing megabytes of text on failure.
    EXPECT_TRUE(ReadText(path_) == head + "k=2\n");
}

TEST_F(ProfileFileTest, ConcurrentWritersLoseNothing) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads write 25 distinct keys each into one section through the same object. Each
        // write is a read-modify-write, so a lost update would show up as a missing key.
        threads.emplace_back([this, t] {
            for (int i = 0; i < 25; ++i) {
                file_.WriteInt("s", "k" + std::to_string(t) + "_" + std::to_string(i), i);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 25; ++i) {
            EXPECT_EQ(file_.GetInt("s", "k" + std::to_string(t) + "_" + std::to_string(i), -1), i);
        }
    }
}

}  // namespace
