/*
 * Decides whether a page address belongs to the site. It lower-cases the whole address and strips
 * an http or https scheme. It then cuts the authority at the first path, query, fragment or
 * backslash character and refuses any user part. Finally it drops the port and checks the host: it
 * must be made of plain labels and either equal the domain or end in the suffix.
 */
#include "control/SiteOrigin.h"

#include <string>

#include "common/Hosts.h"

namespace {
// Only ASCII letters change; every other byte, UTF-8 included, passes through as it is.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Lower-case letters, digits and "-" in labels that "." separates, none of them empty: an
// escape such as "%2f" could name another host to whoever decodes it.
bool IsHostName(std::string_view host) {
    if (host.empty() || host.front() == '.' || host.back() == '.' ||
        host.find("..") != std::string_view::npos) {
        return false;
    }
    for (const char c : host) {
        const bool allowed =
            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!allowed) {
            return false;
        }
    }
    return true;
}
}  // namespace

bool IsSiteOrigin(std::string_view pageUrl) {
    const std::string url = Lower(pageUrl);
    std::string_view rest = url;
    for (std::string_view scheme : {"http://", "https://"}) {
        if (rest.substr(0, scheme.size()) == scheme) {
            rest.remove_prefix(scheme.size());
            break;
        }
    }
    if (rest.size() == url.size())
        return false;
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
    // "http://www.site.com@other.org/" names the host other.org.
    if (authority.find('@') != std::string_view::npos)
        return false;
    // "a.b:8080" gives "a.b"; with no colon the whole authority is the host.
    const std::string_view host = authority.substr(0, authority.find(':'));
    const std::string_view suffix = SITE_DOMAIN_SUFFIX;
    // A host that ends in the suffix must be longer than it, so the bare suffix alone does not
    // count; otherwise the host must equal the suffix without its first character.
    return IsHostName(host) &&
           ((EndsWith(host, suffix) && host.size() > suffix.size()) || host == suffix.substr(1));
}
