#pragma once
// What the site layer takes from the client: the base of the site's login pages, where
// thumbnails are fetched and stored, and the signed-in member's account texts. The client
// installs it at start-up; it is one per process because every site request, on whatever
// worker thread, reads it when it starts.
#include <functional>
#include <string>

#include "common/Hosts.h"
#include "web/SiteAccount.h"

struct SiteEnvironment {
    // The base in front of the unsigned site-page paths.
    std::string siteBase = IM_HOST;
    // Where avatar pictures are written, ending with "/".
    std::string avatarFolder;
    std::string thumbnailHost = THUMB_HOST;
    std::string thumbnailPathPrefix = std::string("/") + MFS_HOST + "/test/sld/";
    // The member id and password as they are at the moment of the call (they change at
    // login); without it requests go out with empty account texts.
    std::function<SiteAccount()> account;

    // The process-wide environment: what Install set last, else the defaults.
    static SiteEnvironment Current();
    static void Install(SiteEnvironment environment);
};
