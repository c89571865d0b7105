/*
 * Answers the site's REST calls from form-encoded bodies. Answer checks the api key, then the MD5
 * signature, then finds the method in a fixed table. For methods marked as sending an account, it
 * also checks usr_id and the password against the stored digest, then calls the handler through a
 * member pointer. Handlers use SiteDatabase and the injected clock and return JSON text. Errors
 * come back as err_code and err_msg strings.
 */
#include "devsite/RestService.h"

#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "common/Md5Hex.h"

namespace {

std::string Write(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

std::string Ok() {
    return RestService::ErrorJson(0, "ok");
}

// sig over every field but sig: name=value sorted by name, joined, then the signing key.
std::string ExpectedSignature(const FormFields& fields, const std::string& signKey) {
    std::vector<std::string> pieces;
    for (const auto& [name, value] : fields) {
        if (name != "sig") {
            pieces.push_back(name + "=" + value);
        }
    }
    // The pieces are sorted as whole "name=value" strings and joined with no separator. For
    // example, fields method=x and a=1 give the MD5 of "a=1method=x" followed by the key.
    std::sort(pieces.begin(), pieces.end());
    std::string text;
    for (const std::string& piece : pieces) {
        text += piece;
    }
    return Md5Hex(text + signKey);
}

// A decimal member id, or 0 when the text is not one.
int ParseUid(const std::optional<std::string>& text) {
    // At most nine digits are allowed, so atoi cannot overflow int. "10001" gives 10001, while "",
    // "-5", "1e3" and any ten-digit text give 0.
    if (!text || text->empty() || text->size() > 9 ||
        text->find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    return std::atoi(text->c_str());
}

int IntField(const FormFields& fields, const char* name, int fallback) {
    const auto text = FindField(fields, name);
    // A missing or empty field takes the fallback. Other text goes through atoi, so "abc" gives 0,
    // not the fallback.
    if (!text || text->empty()) {
        return fallback;
    }
    return std::atoi(text->c_str());
}

std::vector<int> UidList(const std::optional<std::string>& text) {
    std::vector<int> uids;
    std::string_view rest = text ? std::string_view(*text) : std::string_view();
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        // Bad pieces are skipped: "10001,,x,10002," yields 10001 and 10002, and the trailing comma
        // leaves an empty rest that ends the loop.
        if (const int uid = ParseUid(std::string(rest.substr(0, comma)))) {
            uids.push_back(uid);
        }
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return uids;
}

Json::Value UserJson(const Member& m) {
    Json::Value user;
    user["uid"] = m.uid;
    user["name"] = m.name;
    user["sex"] = m.sex;
    user["birthday"] = m.birthday;
    user["is_online"] = m.online ? 1 : 0;
    user["hometown_location"]["province"] = m.province;
    user["hometown_location"]["city"] = m.city;
    return user;
}

// One page ("page" from 1) of n ids as [{"uid":N}, ...].
std::string IdPage(const std::vector<int>& ids, const FormFields& fields) {
    // n is clamped to 1..200 with a default of 40, and page is at least 1. Page 2 with n 40
    // returns the ids at indexes 40 to 79, and a page past the end returns [].
    const int n = std::clamp(IntField(fields, "n", 40), 1, 200);
    const int page = std::max(1, IntField(fields, "page", 1));
    Json::Value list(Json::arrayValue);
    const size_t first = static_cast<size_t>(page - 1) * n;
    for (size_t i = first; i < ids.size() && i < first + n; ++i) {
        Json::Value item;
        item["uid"] = ids[i];
        list.append(item);
    }
    return Write(list);
}

std::string NotesJson(const std::vector<Note>& notes) {
    // Notes are grouped by sender. Each sender id becomes a key whose array holds that sender's
    // notes in the given order. Ids are sent as strings, and no notes at all gives {}.
    Json::Value senders(Json::objectValue);
    for (const Note& note : notes) {
        Json::Value item;
        item["note_id"] = std::to_string(note.noteId);
        item["send_usr_id"] = std::to_string(note.fromUid);
        item["content"] = note.content;
        item["sent_time"] = static_cast<Json::Int64>(note.sentTime);
        senders[std::to_string(note.fromUid)].append(item);
    }
    return Write(senders);
}

int CurrentYear(long long now) {
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm local{};
    // The year comes from local time, so age searches follow the machine's time zone.
    localtime_r(&t, &local);
    return local.tm_year + 1900;
}

}  // namespace

struct RestService::Call {
    std::string method;
    FormFields fields;
    int uid = 0;  // the signed-in member, for calls that carry an account
};

struct RestService::Method {
    const char* name;
    bool sendsAccount;  // the call carries usr_id and password
    std::string (RestService::*handler)(const Call&) const;
};

const std::vector<RestService::Method>& RestService::Methods() {
    // The table is built once on first use, and Answer searches it linearly by exact method name.
    static const std::vector<Method> methods = {
        {"chat.getChatList", true, &RestService::ChatList},
        {"chat.setChatList", true, &RestService::SetChatList},
        {"users.getInfo", false, &RestService::UsersInfo},
        {"email.getOfflineMessage", true, &RestService::OfflineMessages},
        {"email.getEmailFromNginx", true, &RestService::ArrivedMessages},
        {"email.sendEmail", true, &RestService::SendEmail},
        {"account.checkOnlineUser", false, &RestService::CheckOnline},
        {"email.makeRead", true, &RestService::MakeRead},
        {"account.getUsrInfo", true, &RestService::UserInfo},
        {"search.searchResult", true, &RestService::SearchResult},
        {"blackFilters.setBlack", true, &RestService::SetBlack},
        {"collection.getCollectionList", true, &RestService::CollectionList},
        {"account.editProfile", true, &RestService::EditProfile},
    };
    return methods;
}

RestService::RestService(SiteDatabase& db, SiteSettings settings, MailListener onMail, Clock clock)
    : db_(db),
      settings_(std::move(settings)),
      onMail_(std::move(onMail)),
      clock_(std::move(clock)) {}

std::string RestService::ErrorJson(int code, std::string_view message) {
    Json::Value value;
    value["err_code"] = std::to_string(code);
    value["err_msg"] = std::string(message);
    return Write(value);
}

std::string RestService::Answer(std::string_view body, std::string* method) const {
    Call call;
    call.fields = ParseForm(body);
    // The method name is reported before any check, so the caller sees it even for calls that are
    // then refused.
    call.method = FindField(call.fields, "method").value_or("");
    *method = call.method;
    // A missing api_key is an empty optional, which never equals the configured key, so the call
    // is refused here.
    if (FindField(call.fields, "api_key") != settings_.apiKey) {
        return ErrorJson(RestError::kBadApiKey, "invalid api_key");
    }
    // The signature is checked before the method lookup, so an unknown method with a bad sig
    // reports the signature error.
    if (FindField(call.fields, "sig") != ExpectedSignature(call.fields, settings_.signKey)) {
        return ErrorJson(RestError::kBadSignature, "invalid signature");
    }
    const auto& methods = Methods();
    const auto spec = std::find_if(methods.begin(), methods.end(),
                                   [&](const Method& m) { return call.method == m.name; });
    if (spec == methods.end()) {
        return ErrorJson(RestError::kUnknownMethod, "unknown method");
    }
    if (spec->sendsAccount) {
        call.uid = ParseUid(FindField(call.fields, "usr_id"));
        const auto member = db_.FindMember(call.uid);
        const auto password = FindField(call.fields, "password");
        // An unknown or malformed usr_id finds no member and gets the same error as a password
        // whose MD5 does not match.
        if (!member || !password || Md5Hex(*password) != member->passwordMd5) {
            return ErrorJson(RestError::kBadAccount, "wrong member or password");
        }
    }
    return (this->*spec->handler)(call);
}

std::string RestService::ChatList(const Call& call) const {
    Json::Value list(Json::arrayValue);
    for (const Member& member : db_.ChatList(call.uid)) {
        list.append(UserJson(member));
    }
    return Write(list);
}

std::string RestService::SetChatList(const Call& call) const {
    const int peer = ParseUid(FindField(call.fields, "to_usr_id"));
    const int act = IntField(call.fields, "act", 0);
    // act 1 lists the peer in the caller's chat list and act 2 unlists it. The peer must exist,
    // and the peer's own list is left untouched.
    if (act != 1 && act != 2) {
        return ErrorJson(RestError::kBadParameter, "act must be 1 or 2");
    }
    if (!db_.FindMember(peer)) {
        return ErrorJson(RestError::kUnknownMember, "unknown member");
    }
    db_.SetChatListed(call.uid, peer, act == 1);
    return Ok();
}

std::string RestService::UsersInfo(const Call& call) const {
    Json::Value list(Json::arrayValue);
    // Unknown ids are skipped, so the array may be shorter than the list asked for.
    for (int uid : UidList(FindField(call.fields, "uids"))) {
        if (const auto member = db_.FindMember(uid)) {
            list.append(UserJson(*member));
        }
    }
    return Write(list);
}

std::string RestService::OfflineMessages(const Call& call) const {
    return NotesJson(db_.FetchUnread(call.uid));
}

std::string RestService::ArrivedMessages(const Call& call) const {
    return NotesJson(db_.FetchArrived(call.uid));
}

std::string RestService::SendEmail(const Call& call) const {
    const int peer = ParseUid(FindField(call.fields, "to_usr_id"));
    const auto content = FindField(call.fields, "content");
    if (!content || content->empty()) {
        return ErrorJson(RestError::kBadParameter, "content is empty");
    }
    // Sending to oneself gets the same unknown-member error.
    if (!db_.FindMember(peer) || peer == call.uid) {
        return ErrorJson(RestError::kUnknownMember, "unknown member");
    }
    // AddNote returning 0 counts as not stored. Only after it succeeds are both chat lists updated
    // and the listener, if one is set, told the sender and recipient.
    if (db_.AddNote(call.uid, peer, *content, clock_()) == 0) {
        return ErrorJson(RestError::kBadParameter, "note not stored");
    }
    db_.SetChatListed(call.uid, peer, true);
    db_.SetChatListed(peer, call.uid, true);
    if (onMail_) {
        onMail_(call.uid, peer);
    }
    return Ok();
}

std::string RestService::CheckOnline(const Call& call) const {
    std::string online;
    for (int uid : UidList(FindField(call.fields, "uids"))) {
        const auto member = db_.FindMember(uid);
        if (member && member->online) {
            // The result is one comma-separated string. For uids "10001,10002" with only 10002
            // online, uids is "10002".
            online += (online.empty() ? "" : ",") + std::to_string(uid);
        }
    }
    Json::Value value;
    value["uids"] = online;
    return Write(value);
}

std::string RestService::MakeRead(const Call& call) const {
    // A missing or bad send_usr_id reaches MarkRead as 0, and the call answers ok either way.
    db_.MarkRead(call.uid, ParseUid(FindField(call.fields, "send_usr_id")));
    return Ok();
}

std::string RestService::UserInfo(const Call& call) const {
    // Answer has already found this member, because account.getUsrInfo sends an account.
    const Member m = *db_.FindMember(call.uid);
    Json::Value value;
    value["uid"] = m.uid;
    value["name"] = m.name;
    value["birthday"] = m.birthday;
    value["sex"] = m.sex;
    value["email"] = m.email;
    value["height"] = m.height;
    value["weight"] = m.weight;
    // An unverified mobile number is sent empty, and email_verify is the string "1" or "0".
    value["mobile_number"] = m.mobileVerified ? m.mobile : "";
    value["email_verify"] = m.emailVerified ? "1" : "0";
    value["level"] = m.level;
    return Write(value);
}

std::string RestService::SearchResult(const Call& call) const {
    SearchCriteria criteria;
    criteria.provinceId = IntField(call.fields, "match_r_state_id", 0);
    criteria.cityId = IntField(call.fields, "match_r_city_id", 0);
    // Absent fields default to 0 for regions and -1 for ages and heights. SiteDatabase::Search
    // decides how to read these values, and it also gets the caller's uid and the current year.
    criteria.minAge = IntField(call.fields, "match_age_min", -1);
    criteria.maxAge = IntField(call.fields, "match_age_max", -1);
    criteria.minHeight = IntField(call.fields, "match_height_min", -1);
    criteria.maxHeight = IntField(call.fields, "match_height_max", -1);
    criteria.onlineOnly = IntField(call.fields, "is_online", 0) != 0;
    return IdPage(db_.Search(criteria, call.uid, CurrentYear(clock_())), call.fields);
}

std::string RestService::SetBlack(const Call& call) const {
    const int peer = ParseUid(FindField(call.fields, "to_usr_id"));
    if (!db_.FindMember(peer)) {
        return ErrorJson(RestError::kUnknownMember, "unknown member");
    }
    // The peer must exist; the block is then recorded for the calling member.
    db_.Block(call.uid, peer);
    return Ok();
}

std::string RestService::CollectionList(const Call& call) const {
    // The cart ids are paged the same way as search results.
    return IdPage(db_.Cart(call.uid), call.fields);
}

std::string RestService::EditProfile(const Call& call) const {
    // miniblog becomes the mood text, and a missing field sets it to an empty string.
    db_.SetMood(call.uid, FindField(call.fields, "miniblog").value_or(""));
    return Ok();
}
