#pragma once
#include <string>
#include <string_view>

// Asks the site's web server for the member id of a login name (e-mail address or mobile
// number). False for an empty name, any network failure, the site's "-999999" (in any
// letter case) or an answer that is not a decimal id.
bool LookUpMemberId(std::string_view loginName, std::string& memberId);
