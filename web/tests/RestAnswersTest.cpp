// The answer readers on text: every code of the REST calls, the JSON kinds each field must
// have, and what reaches the observer in which order.
#include <gtest/gtest.h>

#include <functional>

#include "EventRecorder.h"
#include "web/RestAnswers.h"

namespace {

using Reader = std::function<void(const std::string&, EventRecorder&)>;

// Each reader calls one Read...Answer function with a fresh sink over the recorder, so the cases
// share one signature and a single table can mix readers.
const Reader kChatList = [](const std::string& a, EventRecorder& r) {
    ReadChatListAnswer(a, *SinkOf<IChatListObserver>(r));
};
const Reader kUserInfo = [](const std::string& a, EventRecorder& r) {
    ReadUserInfoAnswer(a, *SinkOf<IUserInfoObserver>(r));
};
const Reader kSearch = [](const std::string& a, EventRecorder& r) {
    ReadSearchAnswer(a, *SinkOf<ISearchUsersObserver>(r));
};
const Reader kCollection = [](const std::string& a, EventRecorder& r) {
    ReadCollectionAnswer(a, *SinkOf<IGetCollectionListObserver>(r));
};
const Reader kPresence = [](const std::string& a, EventRecorder& r) {
    ReadPresenceAnswer(a, *SinkOf<IUserPresenceObserver>(r));
};
const Reader kProfile = [](const std::string& a, EventRecorder& r) {
    ReadMyProfileAnswer(a, *SinkOf<IMyProfileObserver>(r));
};
// The mail reader is given "123" as the member's uid; the mail test relies on that to drop notes
// whose send_usr_id is 123.
const Reader kMail = [](const std::string& a, EventRecorder& r) {
    ReadMailAnswer(a, "123", *SinkOf<IRecvMessageObserver>(r));
};
const Reader kBlog = [](const std::string& a, EventRecorder& r) {
    ReadSendBlogAnswer(a, *SinkOf<ISendBlogObserver>(r));
};
const Reader kEmail = [](const std::string& a, EventRecorder& r) {
    ReadSendEmailAnswer(a, *SinkOf<ISendEmailObserver>(r));
};

// One row: a label printed on mismatch, the reader, the answer text, and the lines the recorder
// must hold afterwards, in order.
struct Case {
    const char* what;
    Reader read;
    std::string answer;
    std::vector<std::string> events;
};

// "张三" and "北京" in the ANSI code page.
const std::string kZhangSan = "\xD5\xC5\xC8\xFD";
const std::string kBeijing = "\xB1\xB1\xBE\xA9";

// The expected codes follow the inputs. A success gives 0, and an err_code given as text becomes
// the code. JSON of the wrong shape, or an object without err_code, gives -97. An empty answer
// gives -98. Broken JSON, or a field of the wrong JSON kind, gives -100; an err_code given as a
// number counts as the wrong kind.
TEST(RestAnswers, ReportEachAnswerAsTheCallerExpects) {
    const std::string user =
        R"({"uid":11,"name":"张三","sex":1,"birthday":"1985-01-02","is_online":true,)"
        R"("hometown_location":{"province":"北京","city":"北京"}})";
    // The JSON carries UTF-8 names while the expected line holds their ANSI bytes, so the reader
    // converts text fields; the final 1 is is_online true.
    const std::string userLine =
        "11|" + kZhangSan + "|1|1985-01-02|" + kBeijing + "|" + kBeijing + "|1";
    // Notable rows: 1100 nested brackets must come back as -100 rather than being read to the
    // bottom. Users read before a bad element stay delivered ahead of the -100 end. A user-info
    // error object produces no line at all. A presence list with a trailing comma yields no empty
    // uid.
    const std::vector<Case> cases = {
        {"chat list",
         kChatList,
         "[" + user + R"(,{"uid":12}])",
         {"user " + userLine, "user 12||0||||0", "end 0"}},
        {"err_code text is the code", kChatList, R"({"err_code":"104"})", {"end 104"}},
        {"err_code number", kChatList, R"({"err_code":104})", {"end -100"}},
        {"err_code not a number", kChatList, R"({"err_code":"oops"})", {"end -100"}},
        {"no err_code", kChatList, R"({"users":[]})", {"end -97"}},
        {"scalar top level", kChatList, "5", {"end -97"}},
        {"empty answer", kChatList, "", {"end -98"}},
        {"not JSON", kChatList, "[{", {"end -100"}},
        {"trailing garbage", kChatList, "[] <br>", {"end -100"}},
        {"nested deeper than the reader goes", kChatList, std::string(1100, '['), {"end -100"}},
        {"uid as text", kChatList, R"([{"uid":"11"}])", {"end -100"}},
        {"name as number", kChatList, R"([{"uid":11,"name":7}])", {"end -100"}},
        {"sex beyond 32 bits", kChatList, R"([{"uid":11,"sex":9999999999}])", {"end -100"}},
        {"hometown not an object",
         kChatList,
         R"([{"uid":11,"hometown_location":"x"}])",
         {"end -100"}},
        {"element not an object", kChatList, "[7]", {"end -100"}},
        {"users before a bad one stay delivered",
         kChatList,
         R"([{"uid":1},{"uid":"2"}])",
         {"user 1||0||||0", "end -100"}},
        {"user info", kUserInfo, "[" + user + "]", {"info 0 " + userLine}},
        {"user info error object reports nothing", kUserInfo, R"({"err_code":"5"})", {}},
        {"user info bad JSON", kUserInfo, "nope", {"info -100 null"}},
        {"user info bad element", kUserInfo, R"([{"uid":[]}])", {"info -100 null"}},
        {"search", kSearch, R"([{"uid":21},{"uid":22}])", {"found 21", "found 22", "end 0"}},
        {"search error", kSearch, R"({"err_code":"9"})", {"end 9"}},
        {"search uid as text", kSearch, R"([{"uid":"21"}])", {"end -100"}},
        {"collection", kCollection, R"([{"uid":31}])", {"cart 31", "end 0"}},
        {"collection wrong kind", kCollection, R"({})", {"end -97"}},
        {"two online",
         kPresence,
         R"({"uids":"11,12"})",
         {"begin", "online 11", "online 12", "end 0"}},
        {"one online", kPresence, R"({"uids":"11"})", {"begin", "online 11", "end 0"}},
        {"nobody online", kPresence, R"({"uids":""})", {"begin", "end 0"}},
        {"trailing comma", kPresence, R"({"uids":"11,"})", {"begin", "online 11", "end 0"}},
        {"presence array", kPresence, "[]", {"end -97"}},
        {"presence error", kPresence, R"({"err_code":"3"})", {"end 3"}},
        {"uids as number", kPresence, R"({"uids":11})", {"end -100"}},
        {"profile",
         kProfile,
         R"({"uid":123,"name":"张三","sex":0,"birthday":"1990-05-06","email":"a@b.c",)"
         R"("height":170,"weight":60,"mobile_number":"13800000000","email_verify":"1"})",
         {"profile 0 123|" + kZhangSan + "|0|1990-05-06|a@b.c|170|60|111"}},
        {"profile defaults",
         kProfile,
         R"({"uid":5,"mobile_number":"0"})",
         {"profile 0 5||0|||0|0|001"}},
        {"profile array", kProfile, "[]", {"profile -97 null"}},
        {"profile error", kProfile, R"({"err_code":"104"})", {"profile 104 null"}},
        {"profile height as text", kProfile, R"({"height":"170"})", {"profile -100 null"}},
        {"blog sent", kBlog, R"({"err_code":"0"})", {"blog 0"}},
        {"blog without err_code", kBlog, R"({"ok":1})", {"blog -97"}},
        {"blog array", kBlog, "[]", {"blog -97"}},
        {"mail sent", kEmail, R"({"err_code":"0"})", {"sent 0"}},
        {"mail refused", kEmail, R"({"err_code":"104"})", {"sent 104"}},
        {"mail without answer", kEmail, "", {"sent -98"}},
    };
    // A fresh recorder per case keeps lines from one case out of the next.
    for (const auto& c : cases) {
        EventRecorder recorder;
        c.read(c.answer, recorder);
        EXPECT_EQ(recorder.Events(), c.events) << c.what;
    }
}

TEST(RestAnswers, MailSkipsTheMembersOwnNotes) {
    // Only the note with send_usr_id "123" is skipped, the uid that kMail passes. sent_time may be
    // a number or numeric text, and note_id must be text. A note without content or sent_time
    // gives an empty body and 0, hence the double space in "mail 45  0 1".
    const std::vector<Case> cases = {
        {"one sender, one of three notes the member's own",
         kMail,
         R"({"45":[{"note_id":"7","send_usr_id":"45","content":"你好","sent_time":1700000000},)"
         R"({"note_id":"8","send_usr_id":"123","content":"mine","sent_time":1700000001},)"
         R"({"note_id":"9","send_usr_id":"45","content":"a&b","sent_time":"1700000002"}]})",
         {"mail 45 \xC4\xE3\xBA\xC3 1700000000 7", "mail 45 a&b 1700000002 9", "end 0"}},
        {"two senders",
         kMail,
         R"({"45":[{"note_id":"1","send_usr_id":"45"}],"46":[{"note_id":"2","send_usr_id":"46"}]})",
         {"mail 45  0 1", "mail 46  0 2", "end 0"}},
        {"nothing waiting", kMail, "{}", {"end 0"}},
        {"error", kMail, R"({"err_code":"104"})", {"end 104"}},
        {"array", kMail, "[]", {"end -97"}},
        {"notes not an array", kMail, R"({"45":{"note_id":"1"}})", {"end -100"}},
        {"note id as number", kMail, R"({"45":[{"note_id":1}]})", {"end -100"}},
        {"sent time as object", kMail, R"({"45":[{"note_id":"1","sent_time":{}}]})", {"end -100"}},
        {"empty", kMail, "", {"end -98"}},
    };
    for (const auto& c : cases) {
        EventRecorder recorder;
        c.read(c.answer, recorder);
        EXPECT_EQ(recorder.Events(), c.events) << c.what;
    }
}

// ReadErrCodeAnswer returns the code instead of reporting it. Only text is parsed, negative "-3"
// included, while a number or null gives -100 like broken JSON. An object without err_code or an
// array gives -97, and empty text gives -98.
TEST(RestAnswers, ErrCodeOnlyAnswers) {
    const std::vector<std::pair<std::string, int>> cases = {
        {R"({"err_code":"0"})", 0},
        {R"({"err_code":"-3"})", -3},
        {R"({"err_code":3})", -100},
        {R"({"err_code":null})", -100},
        {R"({})", -97},
        {"[]", -97},
        {"", -98},
        {"{", -100},
        {std::string(1100, '['), -100},
    };
    for (const auto& [answer, code] : cases) {
        EXPECT_EQ(ReadErrCodeAnswer(answer), code) << answer;
    }
}

// The reader is handed an already cancelled sink, and the recorder must stay empty, so not even
// the finish line gets through.
TEST(RestAnswers, CancelledSinkReceivesNothing) {
    EventRecorder recorder;
    auto sink = SinkOf<IChatListObserver>(recorder);
    sink->Cancel();
    ReadChatListAnswer(R"([{"uid":1}])", *sink);
    EXPECT_TRUE(recorder.Events().empty());
}

}  // namespace
