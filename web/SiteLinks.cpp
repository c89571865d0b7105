#include "web/SiteLinks.h"

#include "common/Hosts.h"
#include "common/Md5Hex.h"
#include "platform/OpenUrl.h"
#include "web/SiteAccount.h"
#include "web/SiteEnvironment.h"
#include "web/SiteKeys.h"

namespace {

std::string SiteUrl(std::string_view pagePart, char separator) {
    return std::string("http://") + WEB_HOST + std::string(pagePart) + separator + SignOnQuery();
}

std::string UnsignedPageUrl(std::string_view page) {
    return SiteEnvironment::Current().siteBase + "/?page=" + std::string(page);
}

}  // namespace

std::string AuthMac(std::string_view memberId, std::string_view passwordDigest,
                    std::string_view salt) {
    return Md5Hex(std::string(memberId) + std::string(passwordDigest) + std::string(salt));
}

std::string AuthMac() {
    const SiteAccount account = SiteAccount::Current();
    return AuthMac(account.memberId, account.passwordDigest, SiteKeys::Current().authSalt);
}

std::string SignOnQuery() {
    const SiteAccount account = SiteAccount::Current();
    // The password parameter carries the digest, not the typed password, and auth_mac is computed
    // from the same account copy, so all three values match.
    return "client_usr_id=" + account.memberId + "&password=" + account.passwordDigest +
           "&auth_mac=" +
           AuthMac(account.memberId, account.passwordDigest, SiteKeys::Current().authSalt);
}

std::string SignedPageUrl(std::string_view pagePart) {
    return SiteUrl(pagePart, '&');
}

std::string HomePageUrl() {
    return SignedPageUrl("/?page=my_home");
}

std::string NewsFeedUrl() {
    return SiteUrl("/messenger/client/client_api_newsfeed.php", '?');
}

std::string ProfilePageUrl(std::string_view memberId) {
    // memberId is appended as given, without percent-encoding.
    return SignedPageUrl("/?page=profile_view&prof_id=" + std::string(memberId));
}

std::string CollectionPageUrl() {
    return SignedPageUrl("/?page=collection");
}

std::string VisitorsPageUrl() {
    return SignedPageUrl("/?page=who_viewed");
}

std::string ReportPageUrl(std::string_view memberId) {
    return SignedPageUrl("/?page=report_abuse&about_id=" + std::string(memberId));
}

std::string TasksPageUrl() {
    return SignedPageUrl("/?page=task_list");
}

std::string VerificationPageUrl() {
    return SignedPageUrl("/?page=certificate");
}

std::string JoinPageUrl() {
    return UnsignedPageUrl("join");
}

std::string ForgotPageUrl() {
    return UnsignedPageUrl("forgot");
}

std::string FeedbackPageUrl() {
    return UnsignedPageUrl("feedback");
}

bool OpenSitePage(std::string_view url) {
    return OpenUrl(url);
}
