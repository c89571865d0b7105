/*
 * Checks form decoding of percent escapes, plus signs, empty and bare fields, bad escapes kept
 * literal and duplicate names, and the Lua quoting used for Prosody's files.
 */
#include "devsite/FormFields.h"

#include <gtest/gtest.h>

#include "devsite/ProsodyServer.h"

namespace {

TEST(FormFields, DecodesFormsAsBrowsersEncodeThem) {
    const FormFields fields =
        ParseForm("content=%E4%BD%A0%E5%A5%BD+a%26b%3Dc%2B1&empty=&bare&x=%zz%4&content=second");
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(FindField(fields, "content"), "你好 a&b=c+1");  // the first of two wins
    EXPECT_EQ(FindField(fields, "empty"), "");
    EXPECT_EQ(FindField(fields, "bare"), "");
    EXPECT_EQ(FindField(fields, "x"), "%zz%4");
    EXPECT_FALSE(FindField(fields, "missing"));
}

TEST(ProsodyFiles, LuaStringsAreQuotedSafely) {
    EXPECT_EQ(ProsodyServer::LuaQuote("王芳(女,27,四川,成都)"), "\"王芳(女,27,四川,成都)\"");
    // The newline becomes a decimal \010 escape; the brackets stay as they are.
    EXPECT_EQ(ProsodyServer::LuaQuote("a\"b\\c\n]]"), "\"a\\\"b\\\\c\\010]]\"");
}

}  // namespace
