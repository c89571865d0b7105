// The REST interface as the client relies on it: signed calls answered, unsigned or
// wrongly signed ones refused, and every method's answer in the shape the client reads.
#include <gtest/gtest.h>

#include <functional>

#include "devsite/MemberSeeder.h"
#include "devsite/RestService.h"
#include "devsite/tests/SiteTestSupport.h"

namespace {

constexpr int kDemo = DemoAccount::kUid;
const std::string kDemoPassword = DemoAccount::kPassword;

// Answers -1 when the answer is not an object or has no err_code string, so 0 means an explicit
// success code.
int ErrCode(const Json::Value& answer) {
    // The client reads err_code as a JSON string that holds a number.
    return answer.isObject() && answer["err_code"].isString()
               ? std::stoi(answer["err_code"].asString())
               : -1;
}

TEST(RestContract, SignedCallsAreAnsweredAndBadOnesRefused) {
    const auto& keys = Site().Site().Settings();
    const Fields account = {{"usr_id", std::to_string(kDemo)}, {"password", kDemoPassword}};
    const std::string good = SignedBody("account.getUsrInfo", account, keys.signKey);
    struct Case {
        const char* what;
        std::string body;
        int errCode;  // 0: the profile comes back
    };
    std::string swapped = good;  // same fields, other order: the signature does not care
    // Moves password and every field after it to the front, so password now leads and usr_id
    // follows; the values and signature are unchanged.
    swapped = swapped.substr(swapped.find("&password=") + 1) + "&" +
              swapped.substr(0, swapped.find("&password="));
    std::string otherKey = good;
    // Overwrites the first four characters of the api_key value, leaving the signature as
    // computed.
    otherKey.replace(otherKey.find("api_key=") + 8, 4, "AAAA");
    // Each case reaches the REST handler with HTTP 200; only the body tells the outcome. The
    // changed-value case replaces the five digits after usr_id=, 10001 by 10002, keeping the old
    // sig; the no-sig case cuts from &sig= to the end.
    const std::vector<Case> cases = {
        {"signed", good, 0},
        {"fields reordered", swapped, 0},
        {"signed with another key",
         SignedBody("account.getUsrInfo", account, "0123456789abcdef01234567"),
         RestError::kBadSignature},
        {"value changed after signing",
         good.substr(0, good.find("usr_id=") + 7) + "10002" +
             good.substr(good.find("usr_id=") + 12),
         RestError::kBadSignature},
        {"no sig", good.substr(0, good.find("&sig=")), RestError::kBadSignature},
        {"other application key", otherKey, RestError::kBadApiKey},
        {"wrong password",
         SignedBody("account.getUsrInfo", {{"usr_id", "10001"}, {"password", "nope"}},
                    keys.signKey),
         RestError::kBadAccount},
        {"unknown method", SignedBody("account.deleteEverything", account, keys.signKey),
         RestError::kUnknownMethod},
    };
    for (const Case& c : cases) {
        const HttpResult result = RestBody(c.body);
        ASSERT_EQ(result.status, 200) << c.what;
        const Json::Value answer = ParseJson(result.body);
        if (c.errCode == 0) {
            // Success is shown by the profile itself: the demo uid comes back with no err_code
            // member.
            EXPECT_EQ(answer["uid"].asInt(), kDemo) << c.what;
            EXPECT_FALSE(answer.isMember("err_code")) << c.what;
        } else {
            EXPECT_EQ(ErrCode(answer), c.errCode) << c.what << ": " << result.body;
        }
    }
}

// A member entry with every field the client asks for through fields, each in the JSON type it
// reads.
bool IsUser(const Json::Value& user) {
    return user["uid"].isInt() && user["name"].isString() && user["sex"].isInt() &&
           user["birthday"].isString() && user["is_online"].isInt() &&
           user["hometown_location"]["province"].isString() &&
           user["hometown_location"]["city"].isString();
}

// An empty array is refused so a list that should hold members cannot pass vacuously.
bool IsUserArray(const Json::Value& answer) {
    if (!answer.isArray() || answer.empty()) {
        return false;
    }
    for (const Json::Value& user : answer) {
        if (!IsUser(user)) {
            return false;
        }
    }
    return true;
}

// For lists the client reads only as uids.
bool IsIdArray(const Json::Value& answer) {
    if (!answer.isArray() || answer.empty()) {
        return false;
    }
    for (const Json::Value& item : answer) {
        if (!item["uid"].isInt()) {
            return false;
        }
    }
    return true;
}

TEST(RestContract, EveryMethodAnswersInTheShapeTheClientReads) {
    struct Case {
        const char* method;
        Fields own;
        // account: the call carries the demo member's id and password.
        bool account;
        std::function<bool(const Json::Value&)> shape;
    };
    // Write methods answer an object whose err_code reads 0.
    const auto ok = [](const Json::Value& a) { return ErrCode(a) == 0; };
    // users.getInfo asks for two seeded members and the unknown 99999, which is left out, hence
    // size 2. email.getOfflineMessage must be non-empty, so the demo member is expected to have
    // unread mail at this point.
    const std::vector<Case> cases = {
        {"chat.getChatList",
         {{"img_width", "100"},
          {"img_height", "116"},
          {"page", "1"},
          {"n", "100"},
          {"fields", "uid,name,sex,birthday,is_online,hometown_location"}},
         true,
         IsUserArray},
        {"users.getInfo",
         {{"uids", "10002,10003,99999"},
          {"fields", "uid,name,sex,birthday,is_online,hometown_location"}},
         false,
         [](const Json::Value& a) { return IsUserArray(a) && a.size() == 2; }},
        {"account.checkOnlineUser",
         {{"uids", "10001,10002,10003"}},
         false,
         [](const Json::Value& a) { return a.isObject() && a["uids"].isString(); }},
        {"account.getUsrInfo",
         {},
         true,
         [](const Json::Value& a) {
             // Height and weight come back as numbers while mobile_number and email_verify are
             // read as strings.
             return a["uid"].isInt() && a["name"].isString() && a["birthday"].isString() &&
                    a["sex"].isInt() && a["email"].isString() && a["height"].isInt() &&
                    a["weight"].isInt() && a["mobile_number"].asString().size() > 1 &&
                    a["email_verify"].asString() == "1";
         }},
        {"search.searchResult",
         {{"n", "40"},
          {"page", "1"},
          {"is_online", "0"},
          {"match_r_state_id", "0"},
          {"match_r_city_id", "0"},
          {"match_age_min", "18"},
          {"match_age_max", "99"},
          {"match_height_min", "140"},
          {"match_height_max", "230"}},
         true,
         IsIdArray},
        {"collection.getCollectionList",
         {{"n", "100"}, {"page", "1"}, {"include", "cart"}},
         true,
         IsIdArray},
        {"email.getOfflineMessage",
         {},
         true,
         [](const Json::Value& a) {
             if (!a.isObject() || a.empty()) {
                 return false;
             }
             // Mail is grouped by sender id; each note must name the key it is filed under as its
             // send_usr_id.
             for (const std::string& sender : a.getMemberNames()) {
                 for (const Json::Value& note : a[sender]) {
                     if (!note["note_id"].isString() || note["send_usr_id"].asString() != sender ||
                         !note["content"].isString() || !note["sent_time"].isIntegral()) {
                         return false;
                     }
                 }
             }
             return true;
         }},
        {"email.getEmailFromNginx", {}, true, [](const Json::Value& a) { return a.isObject(); }},
        {"chat.setChatList", {{"to_usr_id", "10020"}, {"act", "1"}}, true, ok},
        {"email.makeRead", {{"send_usr_id", "10004"}}, true, ok},
        {"blackFilters.setBlack", {{"to_usr_id", "10059"}, {"act", "1"}}, true, ok},
        {"account.editProfile", {{"miniblog", "今天心情不错 & 晴"}, {"os", "7"}}, true, ok},
        {"email.sendEmail",
         {{"to_usr_id", "10030"},
          {"content", "你好"},
          {"consumption_model", "2"},
          {"with_resource", "30-desktop_10001"}},
         true,
         ok},
    };
    for (const Case& c : cases) {
        const Json::Value answer =
            c.account ? RestJson(c.method, c.own, kDemo, kDemoPassword) : RestJson(c.method, c.own);
        EXPECT_TRUE(c.shape(answer)) << c.method << ": " << answer.toStyledString();
    }
}

TEST(RestContract, RefusedArgumentsAnswerAnErrCode) {
    struct Case {
        const char* method;
        Fields own;
        int errCode;
    };
    // Each refusal comes as an err_code: a recipient not in the database, empty content, an act
    // value outside those accepted, and a non-numeric member id, which counts as an unknown member
    // rather than a bad parameter.
    const std::vector<Case> cases = {
        {"email.sendEmail", {{"to_usr_id", "99999"}, {"content", "x"}}, RestError::kUnknownMember},
        {"email.sendEmail", {{"to_usr_id", "10002"}, {"content", ""}}, RestError::kBadParameter},
        {"chat.setChatList", {{"to_usr_id", "10002"}, {"act", "3"}}, RestError::kBadParameter},
        {"blackFilters.setBlack", {{"to_usr_id", "abc"}, {"act", "1"}}, RestError::kUnknownMember},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrCode(RestJson(c.method, c.own, kDemo, kDemoPassword)), c.errCode) << c.method;
    }
}

// Collects the uid of each item of a demo-account search, in the order answered.
std::vector<int> SearchIds(const Fields& conditions) {
    const Json::Value answer = RestJson("search.searchResult", conditions, kDemo, kDemoPassword);
    std::vector<int> ids;
    for (const Json::Value& item : answer) {
        ids.push_back(item["uid"].asInt());
    }
    return ids;
}

// Builds search conditions with any city and ages 18 to 99; state 0 means any province, as the
// full search below relies on.
Fields Conditions(const std::string& n, const std::string& page, const std::string& online,
                  int state, int minHeight, int maxHeight) {
    return {{"n", n},
            {"page", page},
            {"is_online", online},
            {"match_r_state_id", std::to_string(state)},
            {"match_r_city_id", "0"},
            {"match_age_min", "18"},
            {"match_age_max", "99"},
            {"match_height_min", std::to_string(minHeight)},
            {"match_height_max", std::to_string(maxHeight)}};
}

TEST(RestContract, SearchFiltersAndPages) {
    SiteDatabase& db = Site().Site().Database();
    const std::vector<int> all = SearchIds(Conditions("200", "1", "0", 0, 140, 230));
    // kSeededMembers counts members besides the demo account, so this pins down that the wide
    // bounds exclude no one.
    ASSERT_EQ(all.size(), static_cast<size_t>(kSeededMembers));  // everyone but the caller

    const std::vector<int> online = SearchIds(Conditions("200", "1", "1", 0, 140, 230));
    ASSERT_FALSE(online.empty());
    // Some seeded members must be online and some offline, else this check says nothing.
    ASSERT_LT(online.size(), all.size());
    for (int uid : online) {
        EXPECT_TRUE(db.FindMember(uid)->online) << uid;
    }

    const Member sample = *db.FindMember(all.front());
    // The province of the first result is used so the filter is tried on a value known to occur.
    for (int uid : SearchIds(Conditions("200", "1", "0", sample.provinceId, 140, 230))) {
        EXPECT_EQ(db.FindMember(uid)->provinceId, sample.provinceId) << uid;
    }
    for (int uid : SearchIds(Conditions("200", "1", "0", 0, 170, 175))) {
        const int height = db.FindMember(uid)->height;
        // Both height bounds are inclusive.
        EXPECT_TRUE(height >= 170 && height <= 175) << uid;
    }

    // Pages start at 1 with offset (page - 1) * n: page 2 of n=7 is results 8 to 14 of the full
    // search, which needs at least 14 seeded members.
    const std::vector<int> page1 = SearchIds(Conditions("7", "1", "0", 0, 140, 230));
    const std::vector<int> page2 = SearchIds(Conditions("7", "2", "0", 0, 140, 230));
    ASSERT_EQ(page1.size(), 7u);
    ASSERT_EQ(page2.size(), 7u);
    EXPECT_EQ(page1, std::vector<int>(all.begin(), all.begin() + 7));
    EXPECT_EQ(page2, std::vector<int>(all.begin() + 7, all.begin() + 14));
    // Page 99 of 40 starts at offset 3920, past every member, so the answer is empty.
    EXPECT_TRUE(SearchIds(Conditions("40", "99", "0", 0, 140, 230)).empty());
}

TEST(RestContract, MailTravelsFromSenderToRecipientAndIsMarkedRead) {
    // Two seeded members, both signing on with kMemberPassword.
    const int from = 10041;
    const int to = 10042;
    // The text holds %, &, + and ? so any slip in form encoding or decoding would change it.
    const std::string text = "周末 100% 一起去爬山 & 野餐? a+b=c";
    const Json::Value sent = RestJson("email.sendEmail",
                                      {{"to_usr_id", std::to_string(to)},
                                       {"content", text},
                                       {"consumption_model", "2"},
                                       {"with_resource", "30-desktop_10041"}},
                                      from, kMemberPassword);
    ASSERT_EQ(ErrCode(sent), 0);

    const auto notes = [&](const char* method) {
        // Indexing a missing sender key yields a null value, which is what the later isNull checks
        // see.
        return RestJson(method, {}, to, kMemberPassword)[std::to_string(from)];
    };
    const Json::Value arrived = notes("email.getEmailFromNginx");
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0]["content"].asString(), text);  // decoded exactly as typed
    // email.getEmailFromNginx hands each mail over once, while email.getOfflineMessage keeps
    // listing it until makeRead.
    EXPECT_TRUE(notes("email.getEmailFromNginx").isNull()) << "fetched once only";
    EXPECT_EQ(notes("email.getOfflineMessage").size(), 1u) << "still unread";

    EXPECT_EQ(ErrCode(RestJson("email.makeRead", {{"send_usr_id", std::to_string(from)}}, to,
                               kMemberPassword)),
              0);
    EXPECT_TRUE(notes("email.getOfflineMessage").isNull());
    // The sender now shows in the recipient's recent chats.
    bool listed = false;
    for (const Json::Value& user : RestJson("chat.getChatList", {}, to, kMemberPassword)) {
        listed = listed || user["uid"].asInt() == from;
    }
    EXPECT_TRUE(listed);
}

TEST(RestContract, PresenceAndMoodChangesShowInLaterAnswers) {
    SiteDatabase& db = Site().Site().Database();
    // Presence is set straight in the database, so the answer reflects the database, not an XMPP
    // login.
    ASSERT_TRUE(db.SetOnline(10050, true));
    ASSERT_TRUE(db.SetOnline(10051, false));
    ASSERT_TRUE(db.SetOnline(10052, true));
    EXPECT_EQ(
        RestJson("account.checkOnlineUser", {{"uids", "10050,10051,10052"}})["uids"].asString(),
        "10050,10052");
    ASSERT_EQ(ErrCode(RestJson("account.editProfile", {{"miniblog", "新的心情"}, {"os", "7"}},
                               10050, kMemberPassword)),
              0);
    // The miniblog field lands in the member's counters as the mood.
    EXPECT_EQ(db.Counters(10050).mood, "新的心情");
}

}  // namespace
