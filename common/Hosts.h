#pragma once
// The site's host names. Addresses and Host headers always use these names; where a
// name actually connects is decided by the host map (platform/HostMap.h).

inline constexpr const char* WEB_HOST = "www.veloria.com";
inline constexpr const char* IM_HOST = "im.veloria.com";
inline constexpr const char* IM_LOGIN_HOST = "xmpp.veloria.com";
inline constexpr const char* API_HOST = "api.veloria.com";
inline constexpr const char* THUMB_HOST = "thumb.veloria.com";
inline constexpr const char* MFS_HOST = "mfs.veloria.com";
// The site's domain with a leading dot; it must end in ".com".
inline constexpr const char* SITE_DOMAIN_SUFFIX = ".veloria.com";

// The site's system account, sender of every push notice.
inline constexpr const char* SYSTEM_MEMBER_ID = "8888";
