#pragma once
// The REST interface of API_HOST "/open/rest/server.php": a signed form in, JSON out.
// Every call is checked for the application key and the signature; calls that carry
// usr_id and password are checked for the account as well. A refused call answers
// {"err_code":"N","err_msg":"..."} with the codes below.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "devsite/FormFields.h"
#include "devsite/SiteDatabase.h"
#include "devsite/SiteSettings.h"

namespace RestError {
inline constexpr int kUnknownMethod = 3;
inline constexpr int kBadParameter = 100;
inline constexpr int kBadApiKey = 101;
inline constexpr int kBadAccount = 102;
inline constexpr int kBadSignature = 104;
inline constexpr int kUnknownMember = 110;
}  // namespace RestError

class RestService {
public:
    // Called after a note was stored, with the note's sender and recipient.
    using MailListener = std::function<void(int from, int to)>;
    using Clock = std::function<long long()>;

    RestService(SiteDatabase& db, SiteSettings settings, MailListener onMail, Clock clock);

    // The answer to one request body; *method receives the method name as sent.
    std::string Answer(std::string_view body, std::string* method) const;

    static std::string ErrorJson(int code, std::string_view message);

private:
    struct Call;
    struct Method;
    static const std::vector<Method>& Methods();
    std::string ChatList(const Call& call) const;
    std::string SetChatList(const Call& call) const;
    std::string UsersInfo(const Call& call) const;
    std::string OfflineMessages(const Call& call) const;
    std::string ArrivedMessages(const Call& call) const;
    std::string SendEmail(const Call& call) const;
    std::string CheckOnline(const Call& call) const;
    std::string MakeRead(const Call& call) const;
    std::string UserInfo(const Call& call) const;
    std::string SearchResult(const Call& call) const;
    std::string SetBlack(const Call& call) const;
    std::string CollectionList(const Call& call) const;
    std::string EditProfile(const Call& call) const;

    SiteDatabase& db_;
    SiteSettings settings_;
    MailListener onMail_;
    Clock clock_;
};
