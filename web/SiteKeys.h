#pragma once
// The values the client shares with the site's servers: the REST application key, the
// REST signing key and the sign-on salt. They are settings, not literals: site.ini in the
// program folder ([site] ApiKey, SignKey, AuthSalt), read once when first needed; the
// site stand-in reads the same file.
#include <string>

class SiteKeys {
public:
    static constexpr const char* kFileName = "site.ini";

    std::string apiKey;
    std::string signKey;
    std::string authSalt;

    // The keys of one file; missing keys read as empty.
    static SiteKeys Load(const std::string& path);
    // The process-wide keys: what Install set, else site.ini of the program folder.
    static SiteKeys Current();
    // Replaces the process-wide keys (start-up with another file, tests).
    static void Install(SiteKeys keys);
};
