/*
 * Resolves a login name to a member id with one POST to the id page on WEB_HOST. The name is
 * percent-encoded into the query and the timeout is one second. The short answer is accepted only
 * as a non-empty run of decimal digits.
 */
#include "web/LookUpMemberId.h"

#include <strings.h>
#include <algorithm>

#include "common/Hosts.h"
#include "web/PercentEncode.h"
#include "web/http/CHttpClient.h"

namespace {

constexpr uint32_t kTimeoutMs = 1000;
constexpr size_t kAnswerCapacity = 99;
constexpr const char* kUnknownMember = "-999999";

// The id names the member's folder and database, so only digits are taken.
bool IsMemberId(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool LookUpMemberId(std::string_view loginName, std::string& memberId) {
    if (loginName.empty()) {
        return false;
    }
    const std::string path =
        "/messenger/client/client_api_get_id.php?email=" + PercentEncode(loginName);
    // At most 99 bytes are read into a zeroed 100-byte array, so the answer stays terminated for
    // strcasecmp and IsMemberId.
    char answer[kAnswerCapacity + 1] = {};
    CHttpClient http;
    http.SetTimeout(kTimeoutMs);
    size_t received = 0;
    if (http.Connect(WEB_HOST) && http.SendPost(path.c_str())) {
        received = http.ReadToBuffer(answer, kAnswerCapacity);
    }
    http.Close();
    if (received == 0 || strcasecmp(answer, kUnknownMember) == 0 || !IsMemberId(answer)) {
        return false;
    }
    memberId = answer;
    return true;
}
