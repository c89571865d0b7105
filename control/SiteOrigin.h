#pragma once
#include <string_view>

// Whether a page address (or origin) belongs to the site: http or https, no user part,
// and a host that is the site's domain or ends in SITE_DOMAIN_SUFFIX.
bool IsSiteOrigin(std::string_view pageUrl);
