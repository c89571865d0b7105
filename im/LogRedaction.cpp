#include "im/LogRedaction.h"

namespace {

constexpr std::string_view kSecretElements[] = {"auth",    "response", "challenge",
                                                "success", "password", "digest"};
constexpr std::string_view kProxyHeader = "Proxy-Authorization:";

bool EndsName(const std::string& text, size_t at) {
    return at < text.size() &&
           (text[at] == ' ' || text[at] == '>' || text[at] == '/' || text[at] == '\t');
}

// Replaces the contents of every <name …>…</name> of text.
void RedactElement(std::string& text, std::string_view name) {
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
        if (text[tagEnd - 1] == '/') {
            at = start;
            continue;
        }
        size_t end = text.find(close, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            text.replace(start, end - start, kRedactedMark);
        }
        at = start + (end > start ? kRedactedMark.size() : 0);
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
        at = start;
    }
}

void RedactLiteral(std::string& text, const std::string& secret) {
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
        RedactElement(text, name);
    }
    RedactProxyHeader(text);
    for (const std::string& secret : secrets) {
        RedactLiteral(text, secret);
    }
    return text;
}
