/*
 * Builds the share page address from the module's id, digest and MAC, then the page address in
 * canonical form, or as given when that form does not fit. With no saved password, the digest and
 * MAC fields are empty.
 */
#include "control/ShareLink.h"

#include "common/Hosts.h"
#include "control/CParloWebComApp.h"
#include "control/CanonicalUrl.h"

std::string ShareAddress(const CParloWebComApp& app, std::string_view pageUrl) {
    std::string address = std::string("http://") + WEB_HOST + "/?page=share_create_url";
    address += "&client_usr_id=" + app.MemberId();
    address += "&password=" + app.PasswordDigest();
    address += "&auth_mac=" + app.AuthMac();
    address += "&url=";
    address += CanonicalizeUrl(pageUrl, kShareUrlBufferChars).value_or(std::string(pageUrl));
    return address;
}
