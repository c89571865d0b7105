/*
 * Redacts one protocol line by string search, not by XML parsing. Each secret element's contents
 * become the fixed mark, each personal element's contents a byte count, and the proxy credential
 * header's value the mark. Finally each literal secret becomes the mark. Literals run last, so a
 * secret that appears outside any listed element, such as in an attribute, is still caught.
 */
#include "im/LogRedaction.h"

#include <functional>

namespace {

constexpr std::string_view kSecretElements[] = {"auth",    "response", "challenge",
                                                "success", "password", "digest"};
// The member's own profile and what members and the site wrote: what matters for a fault
// is their kind and size, which stay.
constexpr std::string_view kPersonalElements[] = {"vCard", "body", "subject", "html"};
constexpr std::string_view kProxyHeader = "Proxy-Authorization:";

using Replacement = std::function<std::string(std::string_view contents)>;

std::string SecretMark(std::string_view) {
    return std::string(kRedactedMark);
}

std::string SizeMark(std::string_view contents) {
    return "[omitted: " + std::to_string(contents.size()) + " bytes]";
}

// Only a space, tab, '>' or '/' may follow the name, so a search for "<auth" does not hit
// "<authzid" or other longer names; the end of the line does not count either.
bool EndsName(const std::string& text, size_t at) {
    return at < text.size() &&
           (text[at] == ' ' || text[at] == '>' || text[at] == '/' || text[at] == '\t');
}

// Replaces the contents of every <name …>…</name> of text by what `replace` makes of them.
void RedactElement(std::string& text, std::string_view name, const Replacement& replace) {
    const std::string open = "<" + std::string(name);
    const std::string close = "</" + std::string(name) + ">";
    size_t at = 0;
    while ((at = text.find(open, at)) != std::string::npos) {
        const size_t afterName = at + open.size();
        const size_t tagEnd =
            EndsName(text, afterName) ? text.find('>', afterName) : std::string::npos;
        if (tagEnd == std::string::npos) {
            at = afterName;
            continue;
        }
        const size_t start = tagEnd + 1;
        // A self-closing element such as "<success/>" has no contents, so the search resumes after
        // it.
        if (text[tagEnd - 1] == '/') {
            at = start;
            continue;
        }
        size_t end = text.find(close, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string mark;
        // Empty contents, as in "<body></body>", stay as they are. Example: "<body>hello</body>"
        // becomes "<body>[omitted: 5 bytes]</body>".
        if (end > start) {
            mark = replace(std::string_view(text).substr(start, end - start));
            text.replace(start, end - start, mark);
        }
        // Resumes after the mark, so the replacement is never searched again.
        at = start + mark.size();
    }
}

void RedactProxyHeader(std::string& text) {
    size_t at = 0;
    while ((at = text.find(kProxyHeader, at)) != std::string::npos) {
        const size_t start = at + kProxyHeader.size();
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        text.replace(start, end - start, std::string(" ") + std::string(kRedactedMark));
        // Resumes just after the header name; the inserted mark cannot match the header again.
        at = start;
    }
}

void RedactLiteral(std::string& text, const std::string& secret) {
    // A search for an empty string would find it at every position, so an empty secret is skipped.
    if (secret.empty()) {
        return;
    }
    size_t at = 0;
    while ((at = text.find(secret, at)) != std::string::npos) {
        text.replace(at, secret.size(), kRedactedMark);
        at += kRedactedMark.size();
    }
}

}  // namespace

std::string RedactProtocolLine(std::string_view line, const std::vector<std::string>& secrets) {
    std::string text(line);
    for (std::string_view name : kSecretElements) {
        RedactElement(text, name, SecretMark);
    }
    for (std::string_view name : kPersonalElements) {
        RedactElement(text, name, SizeMark);
    }
    RedactProxyHeader(text);
    for (const std::string& secret : secrets) {
        RedactLiteral(text, secret);
    }
    return text;
}
