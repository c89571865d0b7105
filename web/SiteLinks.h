#pragma once
// Addresses of the site's pages. Signed addresses carry the sign-on parameters of the
// signed-in member, so the page opens already logged in; the login panel's pages are
// unsigned and hang off the site base.
#include <string>
#include <string_view>

// MD5 (lower-case hex) of member id + password digest + salt, joined without separators.
std::string AuthMac(std::string_view memberId, std::string_view passwordDigest,
                    std::string_view salt);
// The same for the signed-in member and the salt of site.ini.
std::string AuthMac();
// "client_usr_id=ID&password=DIGEST&auth_mac=MAC" of the signed-in member.
std::string SignOnQuery();

// "http://" + WEB_HOST + pagePart + "&" + SignOnQuery().
std::string SignedPageUrl(std::string_view pagePart);
std::string HomePageUrl();
// The news feed's page part is a path, so the sign-on parameters follow a "?".
std::string NewsFeedUrl();
std::string ProfilePageUrl(std::string_view memberId);
std::string CollectionPageUrl();
std::string VisitorsPageUrl();
std::string ReportPageUrl(std::string_view memberId);
std::string TasksPageUrl();
std::string VerificationPageUrl();

// SiteBase + "/?page=join" (no scheme, no sign-on parameters); likewise forgot, feedback.
std::string JoinPageUrl();
std::string ForgotPageUrl();
std::string FeedbackPageUrl();

// Opens the address in the default browser; false when no browser could be started.
bool OpenSitePage(std::string_view url);
