/*
 * Produces the canonical address in two passes. First the path, found after any scheme and
 * authority, has its dot segments resolved while the prefix and the query or fragment are copied
 * unchanged. Then every byte of the joined text is kept or percent-escaped. The length limit is
 * checked after each byte, so an overlong address stops early with nullopt.
 */
#include "control/CanonicalUrl.h"

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool IsAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// '%' is kept, so an address that is already escaped is not escaped twice: "%41" stays "%41".
bool KeptAsIs(char c) {
    return IsAsciiAlpha(c) || IsAsciiDigit(c) ||
           std::string_view("!'()*-./:_~%").find(c) != std::string_view::npos;
}

// Where the path starts: after "scheme://authority", or at the start of a relative address.
size_t PathStart(std::string_view url) {
    size_t i = 0;
    if (!url.empty() && IsAsciiAlpha(url[0])) {
        while (i < url.size() && (IsAsciiAlpha(url[i]) || IsAsciiDigit(url[i]) || url[i] == '+' ||
                                  url[i] == '-' || url[i] == '.')) {
            ++i;
        }
        if (url.substr(i, 3) == "://") {
            const size_t end = url.find_first_of("/?#", i + 3);
            return end == std::string_view::npos ? url.size() : end;
        }
    }
    return 0;
}

void DropLastSegment(std::string& out) {
    const size_t slash = out.rfind('/');
    // Without a '/', the whole output is cleared, so ".." cannot climb past what has been written.
    out.erase(slash == std::string::npos ? 0 : slash);
}

// Removes "." and ".." segments the way a browser resolves them.
std::string ResolveDotSegments(std::string_view in) {
    std::string out;
    while (!in.empty()) {
        // A leading "../" or "./" is dropped, since there is no written segment above it to
        // remove.
        if (in.substr(0, 3) == "../") {
            in.remove_prefix(3);
        } else if (in.substr(0, 2) == "./") {
            in.remove_prefix(2);
        } else if (in.substr(0, 3) == "/./") {
            // Removes only "/.", so the next round still sees the '/' that remains.
            in.remove_prefix(2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.substr(0, 4) == "/../") {
            // "/../" becomes "/" and the last written segment is removed: "/a/b/../c" yields
            // "/a/c".
            in.remove_prefix(3);
            DropLastSegment(out);
        } else if (in == "/..") {
            in = "/";
            DropLastSegment(out);
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            // Otherwise one segment is copied, with its leading '/', up to the next '/'. Starting
            // the search at 1 keeps that leading slash with the segment.
            const size_t next = in.find('/', 1);
            const size_t length = next == std::string_view::npos ? in.size() : next;
            out.append(in.substr(0, length));
            in.remove_prefix(length);
        }
    }
    return out;
}
}  // namespace

std::optional<std::string> CanonicalizeUrl(std::string_view url, size_t bufferChars) {
    // Only trailing white space is trimmed; leading blanks stay and are escaped as "%20" below.
    while (!url.empty() && IsBlank(url.back()))
        url.remove_suffix(1);
    const size_t pathStart = PathStart(url);
    size_t pathEnd = url.find_first_of("?#", pathStart);
    if (pathEnd == std::string_view::npos)
        pathEnd = url.size();
    std::string resolved(url.substr(0, pathStart));
    resolved += ResolveDotSegments(url.substr(pathStart, pathEnd - pathStart));
    resolved += url.substr(pathEnd);

    static constexpr char kHex[] = "0123456789abcdef";
    std::string canonical;
    for (char c : resolved) {
        if (KeptAsIs(c)) {
            canonical += c;
        } else {
            // Escaping works on the unsigned byte, so a byte such as 0xC3 gives "%c3" rather than
            // a negative index.
            const auto byte = static_cast<unsigned char>(c);
            canonical += '%';
            canonical += kHex[byte >> 4];
            canonical += kHex[byte & 0xF];
        }
        // The +1 counts a terminator: with bufferChars 2048, the result may hold at most 2047
        // characters.
        if (canonical.size() + 1 > bufferChars)
            return std::nullopt;
    }
    return canonical;
}
