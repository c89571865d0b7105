/*
 * Tests ContentFilter: the bytes of FilterNote, the masking done by FilterText, and how
 * LoadFilterList reads one Base64 word per line from a file. Each file is written by FilterFile
 * and removed when it goes out of scope. Garbage or missing files must still leave a filter that
 * works.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "chat/ContentFilter.h"
#include "common/Base64.h"

namespace {

// "\n(部分敏感内容被过滤!)" in GB18030.
const std::string kNote =
    "\n(\xb2\xbf\xb7\xd6\xc3\xf4\xb8\xd0\xc4\xda\xc8\xdd\xb1\xbb\xb9\xfd\xc2\xcb!)";

class FilterFile {
public:
    explicit FilterFile(const std::string& bytes) {
        std::string pattern = (std::filesystem::temp_directory_path() / "filter-XXXXXX").string();
        // mkstemp fills in the XXXXXX in place and creates the file, so the name is unique. The
        // descriptor is closed and the file is reopened as a binary stream to write the bytes.
        const int fd = mkstemp(pattern.data());
        close(fd);
        path_ = pattern;
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~FilterFile() { std::filesystem::remove(path_); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

TEST(ContentFilter, NoteIsTheGb18030Text) {
    EXPECT_EQ(FilterNote(), kNote);
}

TEST(ContentFilter, FilterText) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string text;
        bool filtered;
        std::string expected;
    };
    // A found word is masked as "***" and the spaces of the text are removed. The search repeats
    // after each mask: "xx*" with "x*" first gives "x***", then "*****". A word of one to three
    // stars would match the mask itself, so those words and empty ones are skipped. Words match
    // raw bytes, even across two-byte characters. Once "abc" is masked, "bcd" no longer matches.
    const std::vector<Case> cases = {
        {"word split by spaces", {"bad"}, "so b a d ok", true, "so***ok" + kNote},
        {"no word keeps spaces", {"bad"}, "so  good ", false, "so  good "},
        {"two occurrences", {"bad"}, "bad and bad", true, "***and***" + kNote},
        {"reappears after a mask", {"x*"}, "xx*", true, "*****" + kNote},
        {"reappears across two masks", {"ab", "a***b"}, "aabb", true, "***" + kNote},
        {"words in list order", {"abc", "bcd"}, "abcd", true, "***d" + kNote},
        {"empty list", {}, "bad words", false, "bad words"},
        {"empty and star words skipped",
         {"", "*", "**", "***"},
         "a * ** *** b",
         false,
         "a * ** *** b"},
        {"four stars are a word", {"****"}, "a*****b", true, "a***b" + kNote},
        {"word with a space never matches", {"a b"}, "a b", false, "a b"},
        {"bytes across double-byte characters",
         {"\xd6\xc3"},
         "\xb7\xd6\xc3\xf4",
         true,
         "\xb7***\xf4" + kNote},
        {"empty text", {"bad"}, "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ContentFilter filter(c.words);
        std::string text = c.text;
        EXPECT_EQ(filter.FilterText(text), c.filtered);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(ContentFilter, LoadFilterList) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"one word per line",
         Base64Encode("bad") + "\n" + Base64Encode("\xb2\xbf") + "\n",
         {"bad", "\xb2\xbf"}},
        {"empty lines skipped, CR stripped",
         "\n" + Base64Encode("bad") + "\r\n\r\n\n" + Base64Encode("worse"),
         {"bad", "worse"}},
        {"invalid Base64 gives what the decoder makes", "!!!!\n", {Base64Decode("!!!!")}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FilterFile file(c.file);
        // The filter starts with "stale", so each comparison shows that loading replaces the old
        // list.
        ContentFilter filter({"stale"});
        EXPECT_TRUE(filter.LoadFilterList(file.Path()));
        EXPECT_EQ(filter.Words(), c.words);
    }
}

TEST(ContentFilter, BadFilesStillGiveAWorkingFilter) {
    std::string binary;
    for (int i = 0; i < 4096; ++i) {
        // 7919 is odd, so each 256 steps yield every byte value once; a newline becomes a space,
        // making the whole file one line.
        const char c = static_cast<char>((i * 7919 + 13) % 256);
        binary += c == '\n' ? ' ' : c;
    }
    {
        SCOPED_TRACE("binary");
        const FilterFile file(binary);
        ContentFilter filter;
        EXPECT_TRUE(filter.LoadFilterList(file.Path()));
        EXPECT_FALSE(filter.Words().empty());
        std::string text = "plain text";
        filter.FilterText(text);  // whatever the words are, filtering must work
    }
    {
        SCOPED_TRACE("invalid Base64 and a megabyte line");
        const FilterFile file("!!!!\n\r\n" + std::string(1 << 20, 'Q') + "\n" +
                              Base64Encode("bad") + "\r\n");
        ContentFilter filter;
        EXPECT_TRUE(filter.LoadFilterList(file.Path()));
        // Three words remain: "!!!!" decodes to "", the bare "\r" line is skipped, then come the
        // long line and "bad".
        ASSERT_EQ(filter.Words().size(), 3u);
        EXPECT_EQ(filter.Words()[0], "");
        // 1 << 20 = 1048576 Base64 characters decode to 1048576 / 4 × 3 = 786432 bytes.
        EXPECT_EQ(filter.Words()[1].size(), 786432u);
        std::string text = "so bad";
        EXPECT_TRUE(filter.FilterText(text));
    }
}

TEST(ContentFilter, MissingFileLeavesAnEmptyListThatPassesEverything) {
    ContentFilter filter({"bad"});
    // A missing file returns false and still clears the earlier "bad", so nothing is masked
    // afterwards.
    EXPECT_FALSE(filter.LoadFilterList("/nonexistent/filter.dat"));
    EXPECT_TRUE(filter.Words().empty());
    std::string text = "bad text";
    EXPECT_FALSE(filter.FilterText(text));
    EXPECT_EQ(text, "bad text");
}
