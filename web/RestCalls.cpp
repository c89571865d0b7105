/*
 * Turns each site REST method into a signed RestCall and chooses how its answer is handled.
 * MakeCall adds the current site keys, and MakeAccountCall puts the member's usr_id and password
 * in front of the method's fields. StartReported hands the answer text and the caller's sink to a
 * RestAnswers reader, while StartUnreported only logs a code other than kRestOk. Every request
 * goes through RestCall::Start, so readers and observers run on the call's worker thread.
 */
#include "web/RestCalls.h"

#include <utility>
#include <vector>

#include "common/TextConv.h"
#include "platform/DebugOutput.h"
#include "web/RestAnswers.h"
#include "web/RestCall.h"
#include "web/SiteAccount.h"
#include "web/SiteKeys.h"

namespace {

constexpr const char* kUserFields = "uid,name,sex,birthday,is_online,hometown_location";
// Followed by the member id in with_resource, e.g. member 123 gives "30-desktop_123".
constexpr const char* kOwnResourcePrefix = "30-desktop_";

RestCall MakeCall(std::string method, std::vector<RestField> fields) {
    // The keys are read when the call is built, not when it is sent, so a later SiteKeys::Install
    // does not change a call already started.
    const SiteKeys keys = SiteKeys::Current();
    return RestCall(std::move(method), std::move(fields), keys.apiKey, keys.signKey);
}

// usr_id and password of the signed-in member, then the method's own fields.
RestCall MakeAccountCall(std::string method, const SiteAccount& account,
                         std::vector<RestField> own) {
    // usr_id and password come first, then the method's fields in their given order; this order
    // matters only for the body, since SignText sorts by name.
    std::vector<RestField> fields{{"usr_id", account.memberId}, {"password", account.password}};
    fields.insert(fields.end(), std::make_move_iterator(own.begin()),
                  std::make_move_iterator(own.end()));
    return MakeCall(std::move(method), std::move(fields));
}

RestCall MakeAccountCall(std::string method, std::vector<RestField> own = {}) {
    return MakeAccountCall(std::move(method), SiteAccount::Current(), std::move(own));
}

// The observer hears the answer, or of a failed exchange as of an empty answer, so a
// caller that repeats failed requests repeats these too.
template <class Observer, class Reader>
void StartReported(RestCall call, ObserverSinkPtr<Observer> sink, Reader read) {
    // onFailure takes its own copies of sink and read because the answer handler below moves sink;
    // on a failed exchange the reader runs on an empty view.
    auto onFailure = [sink, read] {
        if (sink) {
            read(std::string_view(), *sink);
        }
    };
    RestCall::Start(
        std::move(call),
        [sink = std::move(sink), read](const std::string& answer) {
            if (sink) {
                read(answer, *sink);
            }
        },
        std::move(onFailure));
}

// Calls whose err_code nobody needs: a failure is only noted in the diagnostics.
void StartUnreported(RestCall call) {
    std::string method = call.Method();
    auto note = [method](int code) {
        DebugOutput("REST " + method + ": code " + std::to_string(code));
    };
    RestCall::Start(
        std::move(call),
        [note](const std::string& answer) {
            // Any code from ReadErrCodeAnswer other than kRestOk is logged; a failed exchange is
            // logged as kRestEmptyAnswer.
            if (const int code = ReadErrCodeAnswer(answer); code != kRestOk) {
                note(code);
            }
        },
        [note] { note(kRestEmptyAnswer); });
}

}  // namespace

void RequestChatList(ObserverSinkPtr<IChatListObserver> sink) {
    StartReported(MakeAccountCall("chat.getChatList", {{"img_width", "100"},
                                                       {"img_height", "116"},
                                                       {"page", "1"},
                                                       {"n", "100"},
                                                       {"fields", kUserFields}}),
                  std::move(sink), ReadChatListAnswer);
}

// act is sent as decimal text, e.g. kChatListRemove gives "2"; the answer only reaches the log.
void RequestSetChatList(const std::string& peerUid, int act) {
    StartUnreported(MakeAccountCall("chat.setChatList",
                                    {{"to_usr_id", peerUid}, {"act", std::to_string(act)}}));
}

void RequestUserInfo(const std::string& uids, ObserverSinkPtr<IUserInfoObserver> sink) {
    StartReported(MakeCall("users.getInfo", {{"uids", uids}, {"fields", kUserFields}}),
                  std::move(sink), ReadUserInfoAnswer);
}

void RequestMail(int firstFetchDone, ObserverSinkPtr<IRecvMessageObserver> sink) {
    const SiteAccount account = SiteAccount::Current();
    const char* method =
        firstFetchDone == 0 ? "email.getOfflineMessage" : "email.getEmailFromNginx";
    StartReported(MakeAccountCall(method, account, {}), std::move(sink),
                  [ownId = account.memberId](std::string_view answer,
                                             ObserverSink<IRecvMessageObserver>& observer) {
                      ReadMailAnswer(answer, ownId, observer);
                  });
}

void RequestSendEmail(const std::string& peerUid, const std::string& text,
                      ObserverSinkPtr<ISendEmailObserver> sink) {
    const SiteAccount account = SiteAccount::Current();
    // One account copy supplies both usr_id and the with_resource suffix; the text is converted to
    // UTF-8 before it is signed and sent.
    StartReported(MakeAccountCall("email.sendEmail", account,
                                  {{"to_usr_id", peerUid},
                                   {"content", AnsiToUtf8(text)},
                                   {"consumption_model", "2"},
                                   {"with_resource", kOwnResourcePrefix + account.memberId}}),
                  std::move(sink), ReadSendEmailAnswer);
}

void RequestCheckOnlineUser(const std::string& uids, ObserverSinkPtr<IUserPresenceObserver> sink) {
    // Built with MakeCall, like users.getInfo, so no usr_id or password is sent.
    StartReported(MakeCall("account.checkOnlineUser", {{"uids", uids}}), std::move(sink),
                  ReadPresenceAnswer);
}

void RequestMakeRead(const std::string& peerUid) {
    // No answer handler and no failure handler: the answer is discarded, and a failure leaves only
    // Exchange's own log line.
    RestCall::Start(MakeAccountCall("email.makeRead", {{"send_usr_id", peerUid}}), nullptr);
}

void RequestMyProfile(ObserverSinkPtr<IMyProfileObserver> sink) {
    StartReported(MakeAccountCall("account.getUsrInfo"), std::move(sink), ReadMyProfileAnswer);
}

void RequestSearchResult(const UserSearchQuery& query, ObserverSinkPtr<ISearchUsersObserver> sink) {
    // Asks for 40 results per page; every query field is sent as decimal text, zeros included,
    // e.g. onlineOnly 1 gives is_online=1.
    StartReported(MakeAccountCall("search.searchResult",
                                  {{"n", "40"},
                                   {"page", std::to_string(query.page)},
                                   {"is_online", std::to_string(query.onlineOnly)},
                                   {"match_r_state_id", std::to_string(query.provinceId)},
                                   {"match_r_city_id", std::to_string(query.cityId)},
                                   {"match_age_min", std::to_string(query.ageMin)},
                                   {"match_age_max", std::to_string(query.ageMax)},
                                   {"match_height_min", std::to_string(query.heightMin)},
                                   {"match_height_max", std::to_string(query.heightMax)}}),
                  std::move(sink), ReadSearchAnswer);
}

void RequestSetBlack(const std::string& peerUid) {
    StartUnreported(
        MakeAccountCall("blackFilters.setBlack", {{"to_usr_id", peerUid}, {"act", "1"}}));
}

void RequestCollectionList(ObserverSinkPtr<IGetCollectionListObserver> sink) {
    StartReported(MakeAccountCall("collection.getCollectionList",
                                  {{"n", "100"}, {"page", "1"}, {"include", "cart"}}),
                  std::move(sink), ReadCollectionAnswer);
}

void RequestEditProfile(const std::string& text, ObserverSinkPtr<ISendBlogObserver> sink) {
    // The mood text goes out as miniblog in UTF-8 with a fixed os of 7, and its answer is read as
    // a blog-send result.
    StartReported(
        MakeAccountCall("account.editProfile", {{"miniblog", AnsiToUtf8(text)}, {"os", "7"}}),
        std::move(sink), ReadSendBlogAnswer);
}
