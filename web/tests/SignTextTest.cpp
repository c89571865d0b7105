// Signing and encoding of the REST form: the signature covers the raw values and does not
// depend on the order of the fields; the body percent-encodes every value.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "common/Md5Hex.h"
#include "web/PercentEncode.h"
#include "web/RestCall.h"
#include "web/SignText.h"

namespace {

// A later test changes only the last character of this key to show that the signature follows the
// key.
const std::string kSignKey = "0123456789abcdef01234567";

// The seven fields are not in alphabetical order, so any sorting inside SignText changes the
// outcome. The values are plain, so the expected text needs no encoding.
std::vector<RestField> SetChatListFields() {
    return {{"usr_id", "OWN"},  {"password", "PASS"}, {"to_usr_id", "PEER"},         {"act", "2"},
            {"api_key", "KEY"}, {"format", "JSON"},   {"method", "chat.setChatList"}};
}

TEST(SignText, SignsTheSortedPairsFollowedByTheKey) {
    // The expected input is each name=value with no separator, sorted by name (act first, usr_id
    // last), with the key appended, then hashed with Md5Hex.
    EXPECT_EQ(SignText(SetChatListFields(), kSignKey),
              Md5Hex("act=2api_key=KEYformat=JSONmethod=chat.setChatListpassword=PASS"
                     "to_usr_id=PEERusr_id=OWN" +
                     kSignKey));
}

TEST(SignText, DoesNotDependOnFieldOrder) {
    auto fields = SetChatListFields();
    const std::string expected = SignText(fields, kSignKey);
    // A fixed seed makes the ten shuffles the same on every run.
    std::mt19937 random(7);
    for (int round = 0; round < 10; ++round) {
        std::shuffle(fields.begin(), fields.end(), random);
        EXPECT_EQ(SignText(fields, kSignKey), expected);
    }
}

TEST(SignText, ChangesWithEverySignedValueAndTheKey) {
    const auto fields = SetChatListFields();
    const std::string original = SignText(fields, kSignKey);
    for (size_t i = 0; i < fields.size(); ++i) {
        auto changed = fields;
        // Appending to one value at a time covers every field, including method and format, so a
        // field left out of the signature would make its iteration fail.
        changed[i].value += "1";
        EXPECT_NE(SignText(changed, kSignKey), original) << fields[i].name;
    }
    EXPECT_NE(SignText(fields, "0123456789abcdef01234568"), original);
}

TEST(PercentEncode, KeepsOnlyUnreservedCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abcXYZ019-._~", "abcXYZ019-._~"}, {"a+b@c.com", "a%2Bb%40c.com"},
        {"x&y=z%", "x%26y%3Dz%25"},         {"two words", "two%20words"},
        {"\xE4\xBD\xA0", "%E4%BD%A0"},      {"", ""},
    };
    // Letters, digits and -._~ pass through. The characters +, @, &, =, %, space and each byte of
    // a multi-byte character become %XX in upper-case hex. An empty input stays empty.
    for (const auto& [raw, encoded] : cases) {
        EXPECT_EQ(PercentEncode(raw), encoded) << raw;
    }
}

TEST(RestCall, BodyListsFieldsInOrderEncodedAndSignedOverRawValues) {
    const RestCall call("account.getUsrInfo", {{"usr_id", "123"}, {"password", "p&w=+ d"}},
                        "Abc+def/ghij0123456789==", kSignKey);
    // The signature is taken over the raw values, with api_key, format=JSON and method following
    // the caller's two fields in that order.
    const std::string sig = SignText({{"usr_id", "123"},
                                      {"password", "p&w=+ d"},
                                      {"api_key", "Abc+def/ghij0123456789=="},
                                      {"format", "JSON"},
                                      {"method", "account.getUsrInfo"}},
                                     kSignKey);
    // The body keeps the fields in the given order rather than sorted, percent-encodes each value
    // (the & and = in the password and the +, / and = in the key), and ends with sig.
    EXPECT_EQ(call.Body(),
              "usr_id=123&password=p%26w%3D%2B%20d&api_key=Abc%2Bdef%2Fghij0123456789%3D%3D"
              "&format=JSON&method=account.getUsrInfo&sig=" +
                  sig);
}

}  // namespace
