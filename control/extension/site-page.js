// The pages the desktop client answers: http or https addresses without a user part whose
// host is the site's domain or one of its subdomains. SITE_DOMAIN must agree with
// SITE_DOMAIN_SUFFIX in common/Hosts.h, which the control applies to the same address.
"use strict";

const SITE_DOMAIN = "veloria.com";

function isSitePage(address) {
  let url;
  try {
    url = new URL(address);
  } catch {
    return false;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return false;
  if (url.username !== "" || url.password !== "") return false;
  return url.hostname === SITE_DOMAIN || url.hostname.endsWith("." + SITE_DOMAIN);
}
