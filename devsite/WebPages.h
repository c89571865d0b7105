#pragma once
// The site's web server on WEB_HOST and IM_HOST: the member-id query, the counters poll
// document, the account-safety answer, the site pages (signed ones check auth_mac) and
// the news feed.
#include <functional>
#include <string>

#include "devsite/FormFields.h"
#include "devsite/SiteAnswer.h"
#include "devsite/SiteDatabase.h"
#include "devsite/SiteSettings.h"

class WebPages {
public:
    WebPages(SiteDatabase& db, SiteSettings settings);

    // "/messenger/client/client_api_get_id.php?email=LOGIN": the id, else "-999999".
    SiteAnswer MemberId(const FormFields& query) const;
    // "/messenger/client/client_api_my_update.php": the counters document (signed).
    SiteAnswer Counters(const FormFields& query) const;
    // "/messenger/client/client_api_dsafety.php": "1" when the key matches, else "0"; an
    // accepted report is kept as the member's machine.
    SiteAnswer AccountSafety(const FormFields& query) const;
    // "/?page=NAME...": a small page; the signed ones need a valid sign-on.
    // "desktop_client[&uid=N]" is the page that uses the desktop client through the site's
    // browser extension; "machine_state&uid=N" answers the member's machine as JSON.
    SiteAnswer Page(const FormFields& query) const;
    // "/messenger/client/client_api_newsfeed.php" (signed).
    SiteAnswer NewsFeed(const FormFields& query) const;

private:
    // The member of a valid client_usr_id/password/auth_mac triple, else 0.
    int SignedMember(const FormFields& query) const;
    SiteAnswer PageFor(const std::string& title, const std::string& content) const;
    SiteAnswer DesktopClientPage(const FormFields& query) const;
    SiteAnswer MachineState(const FormFields& query) const;

    SiteDatabase& db_;
    SiteSettings settings_;
};

// "<", ">", "&" and quotes as entities.
std::string HtmlEscape(const std::string& text);
