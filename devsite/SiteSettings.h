#pragma once
// The keys the site shares with the client, read from the same site.ini the client reads:
// [site] ApiKey, SignKey and AuthSalt.
#include <string>

struct SiteSettings {
    std::string apiKey;
    std::string signKey;
    std::string authSalt;
};

// false (with a message) when the file is missing or a key is empty.
bool LoadSiteSettings(const std::string& path, SiteSettings* settings, std::string* error);
