// The REST starters over real HTTP against a loopback site: the form each method sends,
// its signature as the service checks it, the answer reaching the observer, and the
// failures that must reach nobody.
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "EventRecorder.h"
#include "FakeSite.h"
#include "RestTestSetup.h"
#include "web/RestCall.h"
#include "web/RestCalls.h"
#include "web/SignText.h"

namespace {

using namespace std::chrono_literals;

// Splits a form body on "&" and keeps each name up to "=", in body order, without decoding. E.g.
// "a=1&b=2" gives "a" then "b": start goes 0, 4, 8, and 8 > 7 ends the loop. An empty body yields
// one empty name.
std::vector<std::string> FieldNames(const std::string& body) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= body.size()) {
        // min turns npos into the body size, so the last pair runs to the end.
        const size_t end = std::min(body.find('&', start), body.size());
        const std::string pair = body.substr(start, end - start);
        names.push_back(pair.substr(0, pair.find('=')));
        start = end + 1;
    }
    return names;
}

// What the service does: sign every received value but sig, and compare.
bool SignatureAccepted(const FakeSite::Request& request) {
    // params hold the decoded query and form values; httplib::Params is a multimap, so fields
    // reach SignText sorted by name, not in body order.
    std::vector<RestField> fields;
    std::string sig;
    for (const auto& [name, value] : request.params) {
        if (name == "sig") {
            sig = value;
        } else {
            fields.push_back({name, value});
        }
    }
    // A request without sig, or with an empty one, is refused before any signing.
    return !sig.empty() && SignText(fields, kTestKeys.signKey) == sig;
}

class RestCallsTest : public testing::Test {
protected:
    // Each test starts signed in as the test member, and the default answer "{}" gives every
    // request a reply.
    void SetUp() override {
        SignInTestMember();
        site_.Respond({200, "{}"});
    }
    // Waits for all calls to end, so no request still running outlives this fixture's site or
    // recorder.
    void TearDown() override { EXPECT_TRUE(RestCall::WaitUntilIdle(5s)); }

    // Waits both for the request and for all calls to end, so a stray second request would show up
    // as a size of 2. On failure it returns an empty Request rather than reading an empty vector.
    FakeSite::Request OnlyRequest() {
        EXPECT_TRUE(site_.WaitForRequests(1));
        EXPECT_TRUE(RestCall::WaitUntilIdle(5s));
        const auto requests = site_.Requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? FakeSite::Request{} : requests.front();
    }

    FakeSite site_;
    EventRecorder recorder_;
};

// Each starter must add one request whose body lists its own fields first, then api_key, format,
// method and sig, and whose signature verifies. Only users.getInfo and account.checkOnlineUser
// omit the account pair that with() puts in front.
TEST_F(RestCallsTest, EveryMethodSendsItsSignedFormInOrder) {
    struct Case {
        std::function<void(EventRecorder&)> start;
        std::string method;
        std::vector<std::string> own;  // fields before api_key
    };
    const std::vector<std::string> account = {"usr_id", "password"};
    auto with = [&](std::vector<std::string> own) {
        own.insert(own.begin(), account.begin(), account.end());
        return own;
    };
    const std::vector<Case> cases = {
        {[](auto& r) { RequestChatList(SinkOf<IChatListObserver>(r)); }, "chat.getChatList",
         with({"img_width", "img_height", "page", "n", "fields"})},
        {[](auto&) { RequestSetChatList("45", kChatListRemove); }, "chat.setChatList",
         with({"to_usr_id", "act"})},
        {[](auto& r) { RequestUserInfo("45,46", SinkOf<IUserInfoObserver>(r)); },
         "users.getInfo",
         {"uids", "fields"}},
        {[](auto& r) { RequestMail(0, SinkOf<IRecvMessageObserver>(r)); },
         "email.getOfflineMessage", with({})},
        {[](auto& r) { RequestMail(1, SinkOf<IRecvMessageObserver>(r)); },
         "email.getEmailFromNginx", with({})},
        {[](auto& r) { RequestSendEmail("45", "hi", SinkOf<ISendEmailObserver>(r)); },
         "email.sendEmail", with({"to_usr_id", "content", "consumption_model", "with_resource"})},
        {[](auto& r) { RequestCheckOnlineUser("45,46", SinkOf<IUserPresenceObserver>(r)); },
         "account.checkOnlineUser",
         {"uids"}},
        {[](auto&) { RequestMakeRead("45"); }, "email.makeRead", with({"send_usr_id"})},
        {[](auto& r) { RequestMyProfile(SinkOf<IMyProfileObserver>(r)); }, "account.getUsrInfo",
         with({})},
        {[](auto& r) { RequestSearchResult({}, SinkOf<ISearchUsersObserver>(r)); },
         "search.searchResult",
         with({"n", "page", "is_online", "match_r_state_id", "match_r_city_id", "match_age_min",
               "match_age_max", "match_height_min", "match_height_max"})},
        {[](auto&) { RequestSetBlack("45"); }, "blackFilters.setBlack", with({"to_usr_id", "act"})},
        {[](auto& r) { RequestCollectionList(SinkOf<IGetCollectionListObserver>(r)); },
         "collection.getCollectionList", with({"n", "page", "include"})},
        {[](auto& r) { RequestEditProfile("mood", SinkOf<ISendBlogObserver>(r)); },
         "account.editProfile", with({"miniblog", "os"})},
    };
    // Earlier requests stay recorded, so the running count is the number to wait for and back() is
    // this case's request.
    size_t seen = 0;
    for (const auto& c : cases) {
        c.start(recorder_);
        ASSERT_TRUE(site_.WaitForRequests(++seen)) << c.method;
        const auto request = site_.Requests().back();
        auto expected = c.own;
        for (const char* tail : {"api_key", "format", "method", "sig"}) {
            expected.push_back(tail);
        }
        EXPECT_EQ(request.path, "/open/rest/server.php");
        // The body order itself is compared, so a moved or added field fails here even when the
        // signature still verifies.
        EXPECT_EQ(FieldNames(request.body), expected) << c.method;
        EXPECT_EQ(request.params.find("method")->second, c.method);
        EXPECT_EQ(request.params.find("api_key")->second, kTestKeys.apiKey);
        EXPECT_TRUE(SignatureAccepted(request)) << c.method;
    }
}

// Sent with a null observer. The ANSI content must arrive as its UTF-8 bytes, and "&", "=" and "+"
// must survive form decoding in both content and password, so the starter has to escape values.
// consumption_model and with_resource are added by the starter; the latter ends in the member's
// usr_id.
TEST_F(RestCallsTest, ValuesArriveAsTheMemberWroteThem) {
    // "你好 & =+" in the ANSI code page; the service must see it as UTF-8, whole.
    RequestSendEmail("45", "\xC4\xE3\xBA\xC3 & =+", nullptr);
    const auto request = OnlyRequest();
    const auto value = [&](const char* name) { return request.params.find(name)->second; };
    EXPECT_EQ(value("content"), "\xE4\xBD\xA0\xE5\xA5\xBD & =+");
    EXPECT_EQ(value("password"), "pa&ss+1");
    EXPECT_EQ(value("usr_id"), "123");
    EXPECT_EQ(value("to_usr_id"), "45");
    EXPECT_EQ(value("consumption_model"), "2");
    EXPECT_EQ(value("with_resource"), "30-desktop_123");
    EXPECT_TRUE(SignatureAccepted(request));
}

TEST_F(RestCallsTest, SearchSendsItsNineConditions) {
    // By the expected values, the eight numbers are page, state, city, age min and max, height min
    // and max, then is_online; n is always 40.
    RequestSearchResult({3, 11, 1101, 20, 30, 160, 180, 1},
                        SinkOf<ISearchUsersObserver>(recorder_));
    const auto request = OnlyRequest();
    const std::vector<std::pair<const char*, const char*>> expected = {{"n", "40"},
                                                                       {"page", "3"},
                                                                       {"is_online", "1"},
                                                                       {"match_r_state_id", "11"},
                                                                       {"match_r_city_id", "1101"},
                                                                       {"match_age_min", "20"},
                                                                       {"match_age_max", "30"},
                                                                       {"match_height_min", "160"},
                                                                       {"match_height_max", "180"}};
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(request.params.find(name)->second, value) << name;
    }
}

TEST_F(RestCallsTest, AnswersReachTheObserverOnTheWorkerThread) {
    // Answers by method: presence reports 11 and 12 of the three asked, the mail includes a note
    // from 123 that must be skipped, and any other method gets err_code 104.
    site_.Respond([](const FakeSite::Request& r) -> FakeSite::Answer {
        const std::string method = r.params.find("method")->second;
        if (method == "account.checkOnlineUser") {
            return {200, R"({"uids":"11,12"})"};
        }
        if (method == "email.getOfflineMessage") {
            return {200, R"({"45":[{"note_id":"7","send_usr_id":"45","content":"a","sent_time":5},)"
                         R"({"note_id":"8","send_usr_id":"123","content":"own","sent_time":6},)"
                         R"({"note_id":"9","send_usr_id":"45","content":"b","sent_time":7}]})"};
        }
        return {200, R"({"err_code":"104"})"};
    });
    const auto testThread = std::this_thread::get_id();
    RequestCheckOnlineUser("11,12,13", SinkOf<IUserPresenceObserver>(recorder_));
    // The "end" line comes last, so once it is in, the lines before it are complete.
    ASSERT_TRUE(recorder_.WaitFor("end"));
    EXPECT_EQ(recorder_.Events(),
              (std::vector<std::string>{"begin", "online 11", "online 12", "end 0"}));

    EventRecorder mail;
    RequestMail(0, SinkOf<IRecvMessageObserver>(mail));
    ASSERT_TRUE(mail.WaitFor("end"));
    EXPECT_EQ(mail.Events(), (std::vector<std::string>{"mail 45 a 5 7", "mail 45 b 7 9", "end 0"}));

    EventRecorder chat;
    std::thread::id observerThread;
    // Forwards to the chat recorder and notes which thread delivered the finish call, writing it
    // before forwarding so it is set once "end" is seen.
    struct ThreadProbe : IChatListObserver {
        std::thread::id* seen;
        IChatListObserver* next;
        void OnChatListItem(const SiteUser* u) override { next->OnChatListItem(u); }
        void OnChatListFinished(int code) override {
            *seen = std::this_thread::get_id();
            next->OnChatListFinished(code);
        }
    } probe;
    probe.seen = &observerThread;
    probe.next = &chat;
    RequestChatList(ObserverSink<IChatListObserver>::Make(&probe));
    ASSERT_TRUE(chat.WaitFor("end"));
    EXPECT_EQ(chat.Events(), (std::vector<std::string>{"end 104"}));
    EXPECT_TRUE(RestCall::WaitUntilIdle(5s));
    // The finish call ran on a thread other than the test's, so answers are delivered from a
    // worker.
    EXPECT_NE(observerThread, testThread);
}

// A non-200 status, whatever its body, and an empty 200 body both give -98 for every reader kind
// tried here.
TEST_F(RestCallsTest, FailedExchangesReachTheObserverAsEmptyAnswers) {
    const std::vector<std::pair<const char*, FakeSite::Answer>> cases = {
        {"status 500", {500, R"({"err_code":"1"})"}},
        {"status 404", {404, "[]"}},
        {"no bytes", {200, ""}},
    };
    // Kept sorted to match the sorted events, since the three calls finish in any order.
    const std::vector<std::string> reported = {"blog -98", "end -98", "profile -98 null"};
    for (const auto& [what, answer] : cases) {
        SCOPED_TRACE(what);
        site_.Respond(answer);
        EventRecorder recorder;
        RequestChatList(SinkOf<IChatListObserver>(recorder));
        RequestMyProfile(SinkOf<IMyProfileObserver>(recorder));
        RequestEditProfile("x", SinkOf<ISendBlogObserver>(recorder));
        ASSERT_TRUE(RestCall::WaitUntilIdle(5s));
        std::vector<std::string> events = recorder.Events();
        std::sort(events.begin(), events.end());
        EXPECT_EQ(events, reported);
    }
    // A failed connection is reported the same way as an empty answer, -98.
    site_.PointHostsAt(1);  // nothing listens on port 1
    RequestChatList(SinkOf<IChatListObserver>(recorder_));
    ASSERT_TRUE(RestCall::WaitUntilIdle(5s));
    EXPECT_EQ(recorder_.Events(), (std::vector<std::string>{"end -98"}));
}

// Three NUL bytes count as an empty answer, -98, not as broken JSON, -100.
TEST_F(RestCallsTest, AnAnswerOfOnlyNulBytesIsEmpty) {
    site_.Respond({200, std::string(3, '\0')});
    RequestChatList(SinkOf<IChatListObserver>(recorder_));
    ASSERT_TRUE(recorder_.WaitFor("end"));
    EXPECT_EQ(recorder_.Events(), (std::vector<std::string>{"end -98"}));
}

// Hold keeps the request inside the fake server, so Cancel lands after the request was sent but
// before any answer comes back.
TEST_F(RestCallsTest, AClosedObserverIsNeverCalled) {
    site_.Hold();
    site_.Respond({200, R"([{"uid":1}])"});
    auto sink = SinkOf<IChatListObserver>(recorder_);
    RequestChatList(sink);
    ASSERT_TRUE(site_.WaitForRequests(1));
    // The window closes while its request is under way.
    sink->Cancel();
    site_.Release();
    // Waiting for idle ensures the call has finished, so the empty recorder shows the answer was
    // dropped rather than still on its way.
    EXPECT_TRUE(RestCall::WaitUntilIdle(5s));
    EXPECT_TRUE(recorder_.Events().empty());
}

}  // namespace
