/*
 * Turns a chat body's html into one line of code-page text in a single left-to-right walk:
 * two-byte characters are copied, tags found by OpensTag are named by TagName and dropped (block
 * ones leave a space), entities are resolved through EntityText and NumericEntity, and line breaks
 * become spaces. AppendSpace keeps a run of breaks to one space, and trailing spaces are cut at
 * the end.
 */
#include "chat/ChatPlainText.h"

#include <cstdint>
#include <optional>

#include "common/AsciiCase.h"
#include "common/TextConv.h"

namespace {

// The name handed to EntityText is then at most nine bytes, so a numeric one has at most eight
// decimal or seven hex digits and its value always fits in 32 bits.
constexpr size_t kLongestEntity = 10;  // "&#x10FFFF;"

// Encodes by range; 0xE9, for example, gives the two bytes 0xC3 0xA9.
std::string Utf8Of(std::uint32_t codePoint) {
    std::string utf8;
    if (codePoint < 0x80) {
        utf8 += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        utf8 += static_cast<char>(0xC0 | (codePoint >> 6));
        utf8 += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        utf8 += static_cast<char>(0xE0 | (codePoint >> 12));
        utf8 += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        utf8 += static_cast<char>(0xF0 | (codePoint >> 18));
        utf8 += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return utf8;
}

std::optional<std::uint32_t> NumericEntity(std::string_view name) {
    const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : digits) {
        const int digit = c >= '0' && c <= '9'          ? c - '0'
                          : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                        : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
    }
    // Zero, values past 0x10FFFF and the surrogate range give no character; "#x41" gives 65, and
    // "#x" alone gives nothing because it has no digits.
    const bool valid = value != 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
    return valid ? std::optional(value) : std::nullopt;
}

// The character of the entity named between "&" and ";" (in the code page), or nothing.
std::optional<std::string> EntityText(std::string_view name) {
    if (name.starts_with('#')) {
        const auto codePoint = NumericEntity(name);
        // A numeric entity passes through UTF-8 so that Utf8ToAnsi can put it into the code page.
        return codePoint ? std::optional(Utf8ToAnsi(Utf8Of(*codePoint))) : std::nullopt;
    }
    // "nbsp" becomes a plain space, so the one-line text holds no special space.
    static const std::pair<std::string_view, std::string_view> named[] = {
        {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
    for (const auto& [entity, text] : named) {
        if (name == entity) {
            return std::string(text);
        }
    }
    return std::nullopt;
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A "<" that opens a tag (a letter, "/" or "!" follows, and a ">" ends it); any other is text.
bool OpensTag(std::string_view html, size_t at) {
    return at + 1 < html.size() &&
           (IsAsciiLetter(html[at + 1]) || html[at + 1] == '/' || html[at + 1] == '!') &&
           html.find('>', at) != std::string_view::npos;
}

// The lower-cased name of the tag text ("<br/>" and "</BR>" give "br").
std::string TagName(std::string_view tag) {
    // Leading slashes are skipped so a closing tag gives the same name as its opening one; "<h1
    // class=x>" gives "h1".
    size_t at = 1;
    while (at < tag.size() && tag[at] == '/') {
        ++at;
    }
    std::string name;
    for (; at < tag.size() && (IsAsciiLetter(tag[at]) || (tag[at] >= '0' && tag[at] <= '9'));
         ++at) {
        name += AsciiLower(tag[at]);
    }
    return name;
}

void AppendSpace(std::string& out) {
    if (!out.empty() && out.back() != ' ') {
        out += ' ';
    }
}

}  // namespace

std::string ChatHtmlToText(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    size_t at = 0;
    while (at < html.size()) {
        const unsigned char byte = static_cast<unsigned char>(html[at]);
        // The lead-byte test comes first so that a second byte equal to "<", "&" or a line break
        // is never read as markup.
        if (byte >= 0x81 && at + 1 < html.size()) {
            out.append(html.substr(at, 2));
            at += 2;
        } else if (byte == '<' && OpensTag(html, at)) {
            const size_t close = html.find('>', at);
            const std::string name = TagName(html.substr(at, close - at));
            // "</p>" and "</div>" count too, since TagName ignores the slash; every other tag
            // vanishes without a space, so "a<b>c</b>" gives "ac".
            if (name == "br" || name == "p" || name == "div") {
                AppendSpace(out);
            }
            at = close + 1;
        } else if (byte == '&') {
            const size_t semicolon = html.find(';', at);
            const auto text =
                semicolon != std::string_view::npos && semicolon - at <= kLongestEntity
                    ? EntityText(html.substr(at + 1, semicolon - at - 1))
                    : std::nullopt;
            // An unknown entity, or one with no ";" within reach, keeps only its "&" and the walk
            // resumes after it, so the rest is copied as text: "&foo;" stays "&foo;".
            out += text ? *text : "&";
            at = text ? semicolon + 1 : at + 1;
        } else if (byte == '\r' || byte == '\n') {
            AppendSpace(out);
            ++at;
        } else {
            out += static_cast<char>(byte);
            ++at;
        }
    }
    // A space left by a final break goes here: "a<br/>\r\n" gives "a".
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}
