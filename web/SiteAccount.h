#pragma once
// The signed-in member as the site's servers see it: the member id, the password as typed
// (sent with REST calls) and its digest (sent with sign-on links and the counters poll).
// Taken from the site environment's account texts at the moment a request starts, so a
// request keeps the values it started with.
#include <string>

struct SiteAccount {
    std::string memberId;
    std::string password;
    // Lower-case hexadecimal MD5 of the password (the XMPP password digest).
    std::string passwordDigest;

    static SiteAccount Current();
};
