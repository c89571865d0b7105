/*
 * Implements the text steps for sent and received chat messages on code-page bytes; every walk
 * takes a lead byte with a byte after it as one two-byte unit, so its second byte is never read as
 * ASCII. PrepareReceivedText runs them in a fixed order: BoundForView, the content filter,
 * MaskForeignLinks (NormalizeForLinkCheck, NamesForeignDomain, MaskLetters) and LinkifySiteUrls,
 * which finds its address span with AddressStart and InAddressRest.
 */
#include "chat/ChatTextConversions.h"

#include "chat/ContentFilter.h"
#include "common/Hosts.h"
#include "common/TextConv.h"

namespace {

bool IsLeadByte(unsigned char byte) {
    return byte >= 0x81;
}

bool IsAsciiLetter(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

bool IsAsciiDigit(unsigned char byte) {
    return byte >= '0' && byte <= '9';
}

char LowerAscii(unsigned char byte) {
    return static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
}

// A single byte with its top bit cleared; a bare 0x80 becomes nothing.
void AppendLowSeven(std::string& out, unsigned char byte) {
    const unsigned char low = byte & 0x7F;
    if (byte != 0x80) {
        out += static_cast<char>(low);
    }
}

// The normalised form of one two-byte character.
void AppendNormalisedPair(std::string& out, unsigned char lead, unsigned char trail) {
    // Full-width capitals map to lower-case ASCII: trail 0xC1 becomes 0x61, "a"; full-width
    // lower-case letters and digits lose 0x80, so 0xE1 gives "a" and 0xB0 gives "0".
    if (lead == 0xA3 && trail >= 0xC1 && trail <= 0xDA) {
        out += static_cast<char>(trail - 0x60);
    } else if (lead == 0xA3 &&
               ((trail >= 0xE1 && trail <= 0xFA) || (trail >= 0xB0 && trail <= 0xB9))) {
        out += static_cast<char>(trail - 0x80);
    } else if (lead == 0xA1 && trail == 0xA1) {
        // the ideographic space vanishes like a plain one
    } else if (lead == 0xA1 && (trail == 0xA2 || trail == 0xA3)) {
        // Both pairs turn into ".", so a domain written with them still reads as one.
        out += '.';
    } else {
        out += static_cast<char>(lead);
        out += static_cast<char>(trail);
    }
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool InAddressStart(unsigned char byte) {
    return IsAsciiLetter(byte) || IsAsciiDigit(byte) || byte == '.' || byte == '/' || byte == '=' ||
           byte == '_' || byte == ':';
}

bool InAddressRest(unsigned char byte) {
    return InAddressStart(byte) || byte == '&' || byte == '?';
}

// Where the single-byte run that ends at `end` begins: the walk back over address bytes
// stops at a two-byte character even when its second byte looks like ASCII.
size_t AddressStart(std::string_view text, size_t end) {
    // begin moves past every byte that cannot start an address and past each two-byte character,
    // so it ends on the first byte of the last address run before end; for "go ab.x" with end 5 it
    // is 3.
    size_t begin = 0;
    for (size_t i = 0; i < end;) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (IsLeadByte(byte) && i + 1 < text.size()) {
            i += 2;
            begin = i;
        } else {
            ++i;
            if (!InAddressStart(byte)) {
                begin = i;
            }
        }
    }
    return begin;
}

// "&", "<" and ">" as entities, and '"' too when the text may stand in an attribute.
void AppendEscaped(std::string& out, std::string_view text, bool quotes) {
    for (const char c : text) {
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
            case '"':
                out += quotes ? "&quot;" : "\"";
                break;
            default:
                out += c;
        }
    }
}

}  // namespace

std::string HtmlEscapedText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    AppendEscaped(escaped, text, true);
    return escaped;
}

bool EscapeHtml(std::string& text) {
    // Text with only one of the two is sent as typed: "a < b" stays.
    if (!Contains(text, "<") || !Contains(text, ">")) {
        return false;
    }
    std::string escaped;
    escaped.reserve(text.size() + 16);
    AppendEscaped(escaped, text, false);
    text = std::move(escaped);
    return true;
}

std::string NormalizeForLinkCheck(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (IsLeadByte(byte) && i + 1 < text.size()) {
            AppendNormalisedPair(out, byte, static_cast<unsigned char>(text[i + 1]));
            i += 2;
            continue;
        }
        // Spaces and line breaks are dropped so a domain spread out with them is still found.
        if (byte != ' ' && byte != '\r' && byte != '\n') {
            if (IsAsciiLetter(byte)) {
                out += LowerAscii(byte);
            } else {
                AppendLowSeven(out, byte);
            }
        }
        ++i;
    }
    return out;
}

bool NamesForeignDomain(std::string_view normalised) {
    // Any ".net", ".cn" or ".cc" anywhere counts as foreign, whatever else the text holds.
    if (Contains(normalised, ".net") || Contains(normalised, ".cn") ||
        Contains(normalised, ".cc")) {
        return true;
    }
    if (!Contains(normalised, ".com")) {
        return false;
    }
    // A text with ".com" is the site's own only when it holds exactly one ".com" and that one ends
    // where the first match of SITE_DOMAIN_SUFFIX ends; with no suffix match, or a second ".com",
    // it is foreign.
    const std::string_view suffix = SITE_DOMAIN_SUFFIX;
    const size_t site = normalised.find(suffix);
    if (site == std::string_view::npos) {
        return true;
    }
    const size_t firstCom = normalised.find(".com");
    const bool onlyCom = normalised.find(".com", firstCom + 1) == std::string_view::npos;
    const bool isSiteEnd = firstCom + 4 == site + suffix.size();
    return !(onlyCom && isSiteEnd);
}

std::string MaskLetters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (IsLeadByte(byte) && i + 1 < text.size()) {
            out.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        if (IsAsciiLetter(byte)) {
            out += '*';
        } else {
            AppendLowSeven(out, byte);
        }
        ++i;
    }
    return out;
}

void MaskForeignLinks(std::string& text) {
    const std::string normalised = NormalizeForLinkCheck(text);
    if (NamesForeignDomain(normalised)) {
        // The text is replaced by its normalised form, not the original, so its spaces and line
        // breaks are gone and full-width letters are masked too.
        text = MaskLetters(normalised);
    }
}

void LinkifySiteUrls(std::string& text) {
    const std::string_view suffix = SITE_DOMAIN_SUFFIX;
    const size_t site = text.find(suffix);
    if (site == std::string::npos) {
        return;
    }
    // Only the first match of the suffix is linked; the address runs back to AddressStart and
    // forward over InAddressRest bytes, which also take "&" and "?".
    const size_t begin = AddressStart(text, site);
    size_t end = site + suffix.size();
    while (end < text.size() && InAddressRest(static_cast<unsigned char>(text[end]))) {
        ++end;
    }
    std::string url;
    for (size_t i = begin; i < end; ++i) {
        url += LowerAscii(static_cast<unsigned char>(text[i]));
    }
    if (!Contains(url, "http://")) {
        url = "http://" + url;
    }
    text.replace(begin, end - begin, "<a href=\"" + url + "\" target=\"_blank\">" + url + "</a>");
}

const std::string& CutNote() {
    static const std::string note = Utf8ToAnsi("（消息过长，已截断）");
    return note;
}

bool BoundForView(std::string& text) {
    if (text.size() <= kMaxShownBytes) {
        return false;
    }
    // The cut gets a budget of kMaxShownBytes minus the note's size, leaving room for the note; a
    // 9000-byte text is cut to fit 8192 with the note.
    text = CutAtCharacter(text, kMaxShownBytes - CutNote().size()) + CutNote();
    return true;
}

// "<" and ">" are never a byte of a multi-byte character.
bool BoundNoticeForView(std::string& html) {
    if (html.size() <= kMaxShownBytes) {
        return false;
    }
    std::string kept = CutAtCharacter(html, kMaxShownBytes - CutNote().size());
    // A "<" with no ">" after it means the cut fell inside a tag, so the kept part stops before
    // it: "ab<a hre" becomes "ab".
    const size_t open = kept.rfind('<');
    if (open != std::string::npos && kept.find('>', open) == std::string::npos) {
        kept.resize(open);
    }
    html = kept + CutNote();
    return true;
}

void PrepareReceivedText(std::string& text, const ContentFilter& filter) {
    // Bounding comes first so the later steps work on a bounded text; linking comes last so the
    // tag it adds is not changed by the filter or the masking.
    BoundForView(text);
    filter.FilterText(text);
    MaskForeignLinks(text);
    LinkifySiteUrls(text);
}
