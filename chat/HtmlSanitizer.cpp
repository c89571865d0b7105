/*
 * Rebuilds chat html from a whitelist in one pass: Sanitizer::Step reads left to right, sends text
 * and entities through AppendEscaped, parses each "<" with ReadTag and hands complete tags to
 * Apply. Only "br", web links and listed emoticon pictures are written back, rebuilt from parsed
 * values; other tags are dropped with their text kept, and DropsContent elements are cut out with
 * their content via SkipElement. A stack closes each kept link once. HtmlTagLength measures a tag
 * with the same parser.
 */
#include "chat/HtmlSanitizer.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + ('a' - 'A'));
        }
    }
    return lower;
}

// 2 for a two-byte character at the start of text, else 1. Only a real second byte
// counts: a lead byte before "<" is an invalid sequence, and a view that decodes it
// would see the "<" as markup.
size_t CharLength(std::string_view text) {
    // A lead byte followed by a byte outside the second-byte ranges is taken alone: 0xB0 then "<"
    // gives 1, so the "<" is read on its own next.
    if (text.size() < 2 || static_cast<unsigned char>(text[0]) < 0x81) {
        return 1;
    }
    const auto trail = static_cast<unsigned char>(text[1]);
    const bool valid =
        (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) || (trail >= 0x30 && trail <= 0x39);
    return valid ? 2 : 1;
}

// The length of a character entity at the start of text ("&amp;", "&#38;", "&#x26;"), or 0.
size_t EntityLength(std::string_view text) {
    size_t i = 1;
    size_t digits = 0;
    if (i < text.size() && text[i] == '#') {
        ++i;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        i += hex ? 1 : 0;
        // Numeric digits are capped at 7 and names at 32; "&#x26;" gives 6, while "&#;" and "&amp"
        // without ";" give 0.
        while (i < text.size() && digits < 7 && (hex ? IsHexDigit(text[i]) : IsDigit(text[i]))) {
            ++i;
            ++digits;
        }
    } else {
        while (i < text.size() && digits < 32 &&
               (IsAlpha(text[i]) || (digits > 0 && IsDigit(text[i])))) {
            ++i;
            ++digits;
        }
    }
    return digits > 0 && i < text.size() && text[i] == ';' ? i + 1 : 0;
}

// Text for an element's content or an attribute value: entities stay, every other markup
// character becomes one; two-byte characters are copied whole.
void AppendEscaped(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (CharLength(text.substr(i)) == 2) {
            out.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        // An entity is copied as it is, so "&amp;" is not escaped twice; a lone "&" becomes
        // "&amp;".
        const size_t entity = c == '&' ? EntityLength(text.substr(i)) : 0;
        if (entity > 0) {
            out.append(text.substr(i, entity));
            i += entity;
            continue;
        }
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            // Escaping '"' too lets the same output stand inside a double-quoted attribute; a NUL
            // byte is dropped.
            case '"':
                out += "&quot;";
                break;
            case '\0':
                break;
            default:
                out += c;
        }
        ++i;
    }
}

struct Attribute {
    std::string name;  // lower case
    std::string value;
};

struct Tag {
    std::string name;  // lower case
    bool closing = false;
    bool selfClosing = false;
    std::vector<Attribute> attributes;
    size_t length = 0;  // bytes from "<" to ">" included

    std::optional<std::string> Value(std::string_view name) const {
        for (const Attribute& attribute : attributes) {
            if (attribute.name == name) {
                return attribute.value;
            }
        }
        return std::nullopt;
    }
};

// Reads an attribute value at text[i]; false when a quote is never closed.
bool ReadValue(std::string_view text, size_t& i, std::string& value) {
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        const size_t close = text.find(text[i], i + 1);
        if (close == std::string_view::npos) {
            return false;
        }
        value = text.substr(i + 1, close - i - 1);
        i = close + 1;
        return true;
    }
    const size_t begin = i;
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '>') {
        ++i;
    }
    value = text.substr(begin, i - begin);
    return true;
}

// Parses a tag at the start of text; nothing when it is not a complete tag.
std::optional<Tag> ReadTag(std::string_view text) {
    Tag tag;
    size_t i = 1;
    tag.closing = i < text.size() && text[i] == '/';
    i += tag.closing ? 1 : 0;
    const size_t nameBegin = i;
    // A name is a letter followed by letters or digits, so "<h1>" is a tag and "<1>" or "< a>" is
    // not.
    while (i < text.size() && (IsAlpha(text[i]) || (i > nameBegin && IsDigit(text[i])))) {
        ++i;
    }
    if (i == nameBegin) {
        return std::nullopt;
    }
    tag.name = Lower(text.substr(nameBegin, i - nameBegin));
    while (i < text.size()) {
        const char c = text[i];
        if (c == '>') {
            tag.length = i + 1;
            return tag;
        }
        // selfClosing holds only when "/" is the last byte before ">": "<br/>" and "<br />" count,
        // "<br/ >" does not, and any attribute after the slash clears it.
        if (IsSpace(c) || c == '/') {
            tag.selfClosing = c == '/';
            ++i;
            continue;
        }
        tag.selfClosing = false;
        const size_t nameStart = i;
        while (i < text.size() && !IsSpace(text[i]) && text[i] != '=' && text[i] != '>' &&
               text[i] != '/') {
            ++i;
        }
        Attribute attribute{Lower(text.substr(nameStart, i - nameStart)), ""};
        size_t after = i;
        while (after < text.size() && IsSpace(text[after])) {
            ++after;
        }
        if (after < text.size() && text[after] == '=') {
            i = after + 1;
            while (i < text.size() && IsSpace(text[i])) {
                ++i;
            }
            // A quote that never closes makes the whole "<" plain text, which Step then escapes.
            if (!ReadValue(text, i, attribute.value)) {
                return std::nullopt;
            }
        }
        tag.attributes.push_back(std::move(attribute));
    }
    // With no ">" before the text ends, the "<" is not a tag either.
    return std::nullopt;
}

// Elements removed together with everything inside them.
bool DropsContent(const std::string& name) {
    static const std::array<const char*, 20> names = {
        "script",   "style",    "iframe",   "frame",  "frameset", "object",   "embed",
        "applet",   "form",     "textarea", "select", "title",    "noscript", "noembed",
        "noframes", "template", "svg",      "math",   "xmp",      "head"};
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// The web address of a link without the white space before it, so that what was checked
// is what is written; nothing for any other scheme.
std::optional<std::string_view> WebAddress(std::string_view href) {
    while (!href.empty() && IsSpace(href.front())) {
        href.remove_prefix(1);
    }
    const std::string lower = Lower(href.substr(0, 8));
    if (lower.starts_with("http://") || lower.starts_with("https://")) {
        return href;
    }
    return std::nullopt;
}

// The end of the element's closing tag, or the end of the text when it has none.
// lower: the same text in lower case.
size_t SkipElement(std::string_view html, const std::string& lower, size_t from,
                   const std::string& name) {
    // lower is searched so "</SCRIPT>" is found too; ReadTag then checks the full name, so
    // "</scripts>" does not end a "script".
    for (size_t at = lower.find("</" + name, from); at != std::string::npos;
         at = lower.find("</" + name, at + 2)) {
        const std::optional<Tag> tag = ReadTag(html.substr(at));
        if (tag && tag->name == name) {
            return at + tag->length;
        }
    }
    // With no matching closing tag, all the rest of the html is dropped.
    return html.size();
}

class Sanitizer {
public:
    Sanitizer(std::string_view html, const std::vector<EmoticonEntry>& emoticons)
        : html_(html), lower_(Lower(html)), emoticons_(emoticons) {}

    std::string Run() {
        while (i_ < html_.size()) {
            Step();
        }
        // Each kept link still open at the end is closed here, so no "<a>" is left open.
        for (const bool kept : links_) {
            out_ += kept ? "</a>" : "";
        }
        return std::move(out_);
    }

private:
    void Step() {
        const std::string_view rest = html_.substr(i_);
        if (rest.starts_with("<!--")) {
            const size_t end = rest.find("-->", 4);
            // An unterminated "<!--" drops everything after it.
            i_ = end == std::string_view::npos ? html_.size() : i_ + end + 3;
            return;
        }
        const std::optional<Tag> tag = rest[0] == '<' ? ReadTag(rest) : std::nullopt;
        if (!tag) {
            const size_t entity = rest[0] == '&' ? EntityLength(rest) : 0;
            // Text that is not a tag goes out one entity or one character at a time, a two-byte
            // character staying whole.
            const size_t length = entity > 0 ? entity : CharLength(rest);
            AppendEscaped(out_, rest.substr(0, length));
            i_ += length;
            return;
        }
        i_ += tag->length;
        Apply(*tag);
    }

    void Apply(const Tag& tag) {
        if (DropsContent(tag.name)) {
            // An opening tag skips to after its closing tag; a stray closing or self-closing one
            // is only dropped.
            if (!tag.closing && !tag.selfClosing) {
                i_ = SkipElement(html_, lower_, i_, tag.name);
            }
        } else if (tag.name == "br") {
            out_ += "<br/>";
        } else if (tag.name == "a") {
            Link(tag);
        } else if (tag.name == "img" && !tag.closing) {
            Picture(tag);
        }
    }

    void Link(const Tag& tag) {
        if (tag.closing) {
            if (!links_.empty()) {
                // A closing tag with no open link is dropped, and that of a dropped link writes
                // nothing: for <a href="javascript:x">t</a> only "t" remains.
                out_ += links_.back() ? "</a>" : "";
                links_.pop_back();
            }
            return;
        }
        const std::optional<std::string> href = tag.Value("href");
        const std::optional<std::string_view> address =
            href ? WebAddress(*href) : std::optional<std::string_view>();
        const bool kept = address.has_value();
        if (kept) {
            out_ += "<a href=\"";
            // The address is written escaped from the parsed value, without its leading white
            // space, and no other attribute of the tag is copied.
            AppendEscaped(out_, *address);
            out_ += "\" target=\"_blank\">";
        }
        links_.push_back(kept);
    }

    void Picture(const Tag& tag) {
        const std::optional<std::string> src = tag.Value("src");
        const auto emoticon =
            src ? std::find_if(emoticons_.begin(), emoticons_.end(),
                               [&](const EmoticonEntry& entry) { return entry.path == *src; })
                : emoticons_.end();
        if (emoticon == emoticons_.end()) {
            return;
        }
        // Past kMaxChatPictures pictures a listed one is written as its code instead, so the
        // pictures of one call stay bounded.
        if (pictures_ == kMaxChatPictures) {
            AppendEscaped(out_, emoticon->code);
            return;
        }
        ++pictures_;
        out_ += "<img src=\"";
        AppendEscaped(out_, *src);
        out_ += "\">";
    }

    std::string_view html_;
    std::string lower_;
    const std::vector<EmoticonEntry>& emoticons_;
    size_t i_ = 0;
    std::string out_;
    std::vector<bool> links_;  // open links, whether each was kept
    size_t pictures_ = 0;
};

}  // namespace

std::string SanitizeChatHtml(std::string_view html, const std::vector<EmoticonEntry>& emoticons) {
    return Sanitizer(html, emoticons).Run();
}

size_t HtmlTagLength(std::string_view html) {
    if (html.empty() || html[0] != '<') {
        return 0;
    }
    // Gives the length by the sanitizer's own tag rules, 0 when the text does not start with a
    // complete tag.
    const std::optional<Tag> tag = ReadTag(html);
    return tag ? tag->length : 0;
}
