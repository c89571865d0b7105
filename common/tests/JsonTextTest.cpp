/*
 * Checks that ParseJsonText turns nesting deeper than the builder's stackLimit into a false result
 * with an error text, the same way it treats a syntax error.
 */
#include "common/JsonText.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonText, NestingBeyondTheLimitIsAFailureNotAnException) {
    Json::CharReaderBuilder shallow;
    shallow["stackLimit"] = 3;
    struct Case {
        const Json::CharReaderBuilder& builder;
        std::string text;
        bool parsed;
    } cases[] = {
        {Json::CharReaderBuilder(), R"({"a":[1,{"b":2}]})", true},
        {Json::CharReaderBuilder(), std::string(1100, '['), false},
        {shallow, "[[1]]", true},
        {shallow, "[[[[1]]]]", false},
        {Json::CharReaderBuilder(), "{", false},
    };
    for (const Case& c : cases) {
        Json::Value value;
        std::string errors;
        EXPECT_EQ(ParseJsonText(c.builder, c.text, value, &errors), c.parsed) << c.text;
        // Every failure must fill errors, and every success must leave it empty.
        EXPECT_EQ(errors.empty(), c.parsed) << c.text;
    }
}

}  // namespace
