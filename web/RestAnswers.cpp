/*
 * Reads the JSON answers of the site's REST calls and reports them through ObserverSinks. Each
 * public Read...Answer parses through ParseAnswer, checks the top-level shape and converts members
 * with the Text, Int and Uid helpers. It delivers items one at a time, then for most calls one
 * finishing call with a kRest code or the server's err_code. Guarded turns any exception into
 * kRestBadAnswer so that finishing call is still made.
 */
#include "web/RestAnswers.h"

#include <json/json.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "common/JsonText.h"
#include "common/TextConv.h"

namespace {

// A users.getInfo answer that is not an array is reported to nobody.
constexpr int kNothingToReport = INT_MIN;

// The reader runs observer calls too, so an exception thrown by an observer also ends as
// kRestBadAnswer rather than escaping to the worker thread.
template <class Read>
int Guarded(Read&& read) {
    try {
        return read();
    } catch (...) {
        return kRestBadAnswer;
    }
}

int ParseAnswer(std::string_view answer, Json::Value& root) {
    if (answer.empty()) {
        return kRestEmptyAnswer;
    }
    Json::CharReaderBuilder builder;
    // Comments and any text after the value are refused, so "{} x" gives kRestBadAnswer.
    builder["collectComments"] = false;
    builder["allowComments"] = false;
    builder["failIfExtra"] = true;
    if (!ParseJsonText(builder, answer, root)) {
        return kRestBadAnswer;
    }
    return kRestOk;
}

const Json::Value* Member(const Json::Value& object, std::string_view name) {
    const Json::Value* value = object.find(name.data(), name.data() + name.size());
    // An explicit JSON null counts as absent, so callers read it as empty text or 0.
    return value != nullptr && !value->isNull() ? value : nullptr;
}

// A text member must be a JSON string; a missing one reads as empty.
bool TextMember(const Json::Value& object, std::string_view name, std::string& out) {
    out.clear();
    const Json::Value* value = Member(object, name);
    if (value == nullptr) {
        return true;
    }
    if (!value->isString()) {
        return false;
    }
    out = value->asString();
    return true;
}

// An integer member must be a JSON number or boolean within range; a missing one reads 0.
bool IntMember(const Json::Value& object, std::string_view name, int64_t low, int64_t high,
               int64_t& out) {
    out = 0;
    const Json::Value* value = Member(object, name);
    if (value == nullptr) {
        return true;
    }
    // Booleans are taken as 1 or 0 before any numeric check.
    if (value->isBool()) {
        out = value->asBool() ? 1 : 0;
        return true;
    }
    if (value->isInt64()) {
        out = value->asInt64();
    } else if (value->isDouble() && std::isfinite(value->asDouble()) &&
               std::fabs(value->asDouble()) < 9.0e18) {
        out = static_cast<int64_t>(value->asDouble());
    } else {
        return false;
    }
    // The range check comes after out is written, so on false out still holds the value that was
    // read.
    return out >= low && out <= high;
}

bool Int32Member(const Json::Value& object, std::string_view name, int& out) {
    int64_t value = 0;
    const bool ok = IntMember(object, name, INT_MIN, INT_MAX, value);
    out = static_cast<int>(value);
    return ok;
}

bool UidMember(const Json::Value& object, std::string& out) {
    int64_t value = 0;
    const bool ok = IntMember(object, "uid", INT64_MIN, INT64_MAX, value);
    // The uid is numeric in the answer but kept as decimal text, so a missing uid becomes "0".
    out = std::to_string(value);
    return ok;
}

// The decimal number at the start of a text (C library rules: "abc" gives 0).
int64_t LeadingInteger(const std::string& text) {
    // strtoll stops at the first non-digit, so "42abc" gives 42; overflow gives the int64 limit.
    return std::strtoll(text.c_str(), nullptr, 10);
}

// The server's err_code: a JSON string holding a decimal integer.
int ErrCodeOf(const Json::Value& root) {
    // A non-object, or an object without err_code, is kRestWrongKind. An err_code that is not a
    // string is kRestBadAnswer.
    if (!root.isObject()) {
        return kRestWrongKind;
    }
    constexpr std::string_view kName = "err_code";
    const Json::Value* value = root.find(kName.data(), kName.data() + kName.size());
    if (value == nullptr) {
        return kRestWrongKind;
    }
    if (!value->isString()) {
        return kRestBadAnswer;
    }
    const std::string text = value->asString();
    int code = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
    // The whole text must be one int: "-3" gives -3, while "12a", " 3", "+3" and "" give
    // kRestBadAnswer.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return kRestBadAnswer;
    }
    return code;
}

bool ReadSiteUser(const Json::Value& element, SiteUser& user) {
    if (!element.isObject()) {
        return false;
    }
    std::string name, birthday, province, city;
    // Every member is checked before any text is converted, so one wrong type rejects the whole
    // user. uid, sex and is_online are written into user directly.
    if (!UidMember(element, user.uid) || !TextMember(element, "name", name) ||
        !TextMember(element, "birthday", birthday) || !Int32Member(element, "sex", user.sex) ||
        !Int32Member(element, "is_online", user.isOnline)) {
        return false;
    }
    // hometown_location may be missing, but when present it must be an object whose province and
    // city are strings or absent.
    if (const Json::Value* home = Member(element, "hometown_location")) {
        if (!home->isObject() || !TextMember(*home, "province", province) ||
            !TextMember(*home, "city", city)) {
            return false;
        }
    }
    user.name = Utf8ToAnsi(name);
    user.birthday = Utf8ToAnsi(birthday);
    user.province = Utf8ToAnsi(province);
    user.city = Utf8ToAnsi(city);
    return true;
}

// Top level: an array of users, each handed to deliver; otherwise the err_code.
template <class Deliver>
int ReadUsers(std::string_view answer, Deliver&& deliver, bool arrayRequired = true) {
    Json::Value root;
    if (const int code = ParseAnswer(answer, root); code != kRestOk) {
        return code;
    }
    if (!root.isArray()) {
        // users.getInfo passes false, so any non-array answer, even one carrying err_code, becomes
        // kNothingToReport.
        return arrayRequired ? ErrCodeOf(root) : kNothingToReport;
    }
    for (const auto& element : root) {
        SiteUser user;
        // A bad element ends the read with kRestBadAnswer; users before it have already been
        // delivered.
        if (!ReadSiteUser(element, user)) {
            return kRestBadAnswer;
        }
        // user is local to this iteration, so a pointer the observer gets to it holds only during
        // its call.
        deliver(user);
    }
    return kRestOk;
}

// Top level: an array of objects whose "uid" each goes to deliver; otherwise the err_code.
template <class Deliver>
int ReadIdList(std::string_view answer, Deliver&& deliver) {
    Json::Value root;
    if (const int code = ParseAnswer(answer, root); code != kRestOk) {
        return code;
    }
    if (!root.isArray()) {
        return ErrCodeOf(root);
    }
    for (const auto& element : root) {
        std::string uid;
        // Each element must be an object with a numeric uid; its other members are ignored.
        if (!element.isObject() || !UidMember(element, uid)) {
            return kRestBadAnswer;
        }
        deliver(uid);
    }
    return kRestOk;
}

// Top level must be an object without err_code; kRestOk leaves it in root.
int ParseObjectAnswer(std::string_view answer, Json::Value& root) {
    if (const int code = ParseAnswer(answer, root); code != kRestOk) {
        return code;
    }
    if (!root.isObject()) {
        return kRestWrongKind;
    }
    // An object carrying err_code is read as an error answer even when it has other members.
    if (root.isMember("err_code")) {
        return ErrCodeOf(root);
    }
    return kRestOk;
}

int ReadPresence(std::string_view answer, ObserverSink<IUserPresenceObserver>& sink) {
    Json::Value root;
    std::string uids;
    if (const int code = ParseObjectAnswer(answer, root); code != kRestOk) {
        return code;
    }
    // uids is one comma-separated text; OnPresenceCheckBegin goes out only after it proves to be a
    // string or absent.
    if (!TextMember(root, "uids", uids)) {
        return kRestBadAnswer;
    }
    sink.Deliver([](IUserPresenceObserver& o) { o.OnPresenceCheckBegin(); });
    size_t start = 0;
    // Each comma ends a piece and the tail goes out only when non-empty: "7,8," gives "7" and "8",
    // and an empty uids gives no OnUserOnline.
    for (size_t comma = uids.find(','); comma != std::string::npos; comma = uids.find(',', start)) {
        const std::string piece = uids.substr(start, comma - start);
        sink.Deliver([&](IUserPresenceObserver& o) { o.OnUserOnline(piece); });
        start = comma + 1;
    }
    if (start < uids.size()) {
        const std::string last = uids.substr(start);
        sink.Deliver([&](IUserPresenceObserver& o) { o.OnUserOnline(last); });
    }
    return kRestOk;
}

int ReadMyProfile(std::string_view answer, MyProfile& profile) {
    Json::Value root;
    if (const int code = ParseObjectAnswer(answer, root); code != kRestOk) {
        return code;
    }
    std::string name, birthday, mobile, verify;
    if (!UidMember(root, profile.uid) || !TextMember(root, "name", name) ||
        !TextMember(root, "birthday", birthday) || !Int32Member(root, "sex", profile.sex) ||
        !TextMember(root, "email", profile.email) || !Int32Member(root, "height", profile.height) ||
        !Int32Member(root, "weight", profile.weight) ||
        !TextMember(root, "mobile_number", mobile) || !TextMember(root, "email_verify", verify)) {
        return kRestBadAnswer;
    }
    profile.name = Utf8ToAnsi(name);
    profile.birthday = Utf8ToAnsi(birthday);
    // More than one character is needed, so an empty or one-character mobile_number counts as no
    // mobile.
    profile.hasMobile = mobile.size() > 1;
    // With LeadingInteger, "1" or "2x" counts as verified and "abc" does not.
    profile.emailVerified = LeadingInteger(verify) != 0;  // missing: as "0"
    // filled is set only here, after every member was read, so the default MyProfile keeps false.
    profile.filled = true;
    return kRestOk;
}

struct Note {
    int64_t noteId = 0;
    std::string sender;
    std::string content;
    int64_t sentTime = 0;
};

bool ReadNote(const Json::Value& element, Note& note) {
    std::string noteId;
    if (!element.isObject() || !TextMember(element, "note_id", noteId) ||
        !TextMember(element, "send_usr_id", note.sender) ||
        !TextMember(element, "content", note.content)) {
        return false;
    }
    // note_id arrives as text and is read by its leading digits, so a non-numeric id becomes 0.
    note.noteId = LeadingInteger(noteId);
    const Json::Value* sent = Member(element, "sent_time");
    // sent_time may be a string read by its leading digits, or a number or boolean checked by
    // IntMember; missing gives 0.
    if (sent != nullptr && sent->isString()) {
        note.sentTime = LeadingInteger(sent->asString());
        return true;
    }
    return IntMember(element, "sent_time", INT64_MIN, INT64_MAX, note.sentTime);
}

int ReadMail(std::string_view answer, std::string_view ownId,
             ObserverSink<IRecvMessageObserver>& sink) {
    Json::Value root;
    if (const int code = ParseObjectAnswer(answer, root); code != kRestOk) {
        return code;
    }
    // Each top-level member names a sender and must hold that sender's notes as an array; any
    // other value rejects the answer.
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (!it->isArray()) {
            return kRestBadAnswer;
        }
        const std::string senderUid = Utf8ToAnsi(it.name());
        for (const auto& element : *it) {
            Note note;
            if (!ReadNote(element, note)) {
                return kRestBadAnswer;
            }
            // Notes whose send_usr_id equals ownId as raw text are skipped and reach no observer.
            if (note.sender == ownId) {
                continue;
            }
            const std::string body = Utf8ToAnsi(note.content);
            // The sender passed on is the member name from the outer object, not the note's
            // send_usr_id.
            sink.Deliver([&](IRecvMessageObserver& o) {
                o.OnRecvMessage(senderUid, body, note.sentTime, note.noteId);
            });
        }
    }
    return kRestOk;
}

}  // namespace

int ReadErrCodeAnswer(std::string_view answer) {
    return Guarded([&] {
        Json::Value root;
        const int code = ParseAnswer(answer, root);
        // The result is the err_code itself; an object without err_code gives kRestWrongKind.
        return code != kRestOk ? code : ErrCodeOf(root);
    });
}

void ReadSendBlogAnswer(std::string_view answer, ObserverSink<ISendBlogObserver>& sink) {
    const int code = ReadErrCodeAnswer(answer);
    sink.Deliver([&](ISendBlogObserver& o) { o.OnBlogSent(code); });
}

void ReadSendEmailAnswer(std::string_view answer, ObserverSink<ISendEmailObserver>& sink) {
    const int code = ReadErrCodeAnswer(answer);
    sink.Deliver([&](ISendEmailObserver& o) { o.OnEmailSent(code); });
}

void ReadChatListAnswer(std::string_view answer, ObserverSink<IChatListObserver>& sink) {
    const int code = Guarded([&] {
        return ReadUsers(answer, [&](const SiteUser& user) {
            // Each user goes out as it is read; OnChatListFinished follows even after an
            // exception, then with kRestBadAnswer.
            sink.Deliver([&](IChatListObserver& o) { o.OnChatListItem(&user); });
        });
    });
    sink.Deliver([&](IChatListObserver& o) { o.OnChatListFinished(code); });
}

void ReadUserInfoAnswer(std::string_view answer, ObserverSink<IUserInfoObserver>& sink) {
    const int code = Guarded([&] {
        return ReadUsers(
            answer,
            [&](const SiteUser& user) {
                sink.Deliver([&](IUserInfoObserver& o) { o.OnUserInfo(kRestOk, &user); });
            },
            false);
    });
    // users.getInfo has no finishing call: an error reaches the observer only as OnUserInfo with a
    // null user, and kNothingToReport reaches no one.
    if (code != kRestOk && code != kNothingToReport) {
        sink.Deliver([&](IUserInfoObserver& o) { o.OnUserInfo(code, nullptr); });
    }
}

void ReadSearchAnswer(std::string_view answer, ObserverSink<ISearchUsersObserver>& sink) {
    const int code = Guarded([&] {
        return ReadIdList(answer, [&](const std::string& uid) {
            sink.Deliver([&](ISearchUsersObserver& o) { o.OnSearchUser(uid); });
        });
    });
    sink.Deliver([&](ISearchUsersObserver& o) { o.OnSearchFinished(code); });
}

void ReadCollectionAnswer(std::string_view answer, ObserverSink<IGetCollectionListObserver>& sink) {
    const int code = Guarded([&] {
        return ReadIdList(answer, [&](const std::string& uid) {
            sink.Deliver([&](IGetCollectionListObserver& o) { o.OnCollectionItem(uid); });
        });
    });
    sink.Deliver([&](IGetCollectionListObserver& o) { o.OnCollectionFinished(code); });
}

void ReadPresenceAnswer(std::string_view answer, ObserverSink<IUserPresenceObserver>& sink) {
    // When the read fails after OnPresenceCheckBegin, OnPresenceCheckFinished still follows with
    // the failure code.
    const int code = Guarded([&] { return ReadPresence(answer, sink); });
    sink.Deliver([&](IUserPresenceObserver& o) { o.OnPresenceCheckFinished(code); });
}

void ReadMyProfileAnswer(std::string_view answer, ObserverSink<IMyProfileObserver>& sink) {
    MyProfile profile;
    const int code = Guarded([&] { return ReadMyProfile(answer, profile); });
    // The profile goes out only on kRestOk, never half read. It lives in this frame, so the
    // pointer holds only during the call.
    const MyProfile* delivered = code == kRestOk ? &profile : nullptr;
    sink.Deliver([&](IMyProfileObserver& o) { o.OnMyProfile(code, delivered); });
}

void ReadMailAnswer(std::string_view answer, std::string_view ownId,
                    ObserverSink<IRecvMessageObserver>& sink) {
    const int code = Guarded([&] { return ReadMail(answer, ownId, sink); });
    sink.Deliver([&](IRecvMessageObserver& o) { o.OnRecvFinished(code); });
}
