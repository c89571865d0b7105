#include "common/TextConv.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kAnsi = "GB18030";
constexpr const char* kUtf8 = "UTF-8";
constexpr const char* kWide = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// How many bytes of an invalid or incomplete source sequence make up one "?".
using BadLength = size_t (*)(const unsigned char* p, size_t left);

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// A bad lead byte with the continuation bytes that follow it (or a run of stray
// continuation bytes) is one bad sequence.
size_t BadUtf8Length(const unsigned char* p, size_t left) {
    size_t n = 1;
    while (n < left && n < 4 && IsContinuation(p[n])) {
        ++n;
    }
    return n;
}

// GB18030 is one byte (00-7F), two bytes (81-FE, 40-7E|80-FE) or four bytes
// (81-FE, 30-39, 81-FE, 30-39); a sequence of the right shape that does not map is
// skipped whole, anything else one byte at a time.
size_t BadAnsiLength(const unsigned char* p, size_t left) {
    auto lead = [](unsigned char b) { return b >= 0x81 && b <= 0xFE; };
    auto digit = [](unsigned char b) { return b >= 0x30 && b <= 0x39; };
    if (!lead(p[0]) || left < 2) {
        return 1;
    }
    if (digit(p[1])) {
        return left >= 4 && lead(p[2]) && digit(p[3]) ? 4 : 1;
    }
    const unsigned char trail = p[1];
    return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE) ? 2 : 1;
}

size_t BadWideLength(const unsigned char*, size_t left) {
    return left < 2 ? left : 2;
}

// One conversion descriptor per direction and thread: opening one costs more than
// converting a chat line.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts every byte of the source; each bad sequence becomes the target's "?".
    std::string Run(std::string_view source, BadLength badLength, std::string_view question) {
        std::string out;
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            return out;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.resize(source.size() * 2 + 16);
        size_t used = 0;
        char* in = const_cast<char*>(source.data());
        size_t inLeft = source.size();
        while (inLeft > 0) {
            char* dst = out.data() + used;
            size_t dstLeft = out.size() - used;
            const size_t rc = iconv(cd_, &in, &inLeft, &dst, &dstLeft);
            used = out.size() - dstLeft;
            if (rc != static_cast<size_t>(-1)) {
                break;
            }
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ or EINVAL (incomplete at the end): one "?" for the bad sequence.
            const size_t skip = badLength(reinterpret_cast<const unsigned char*>(in), inLeft);
            in += skip;
            inLeft -= skip;
            if (out.size() - used < question.size()) {
                out.resize(out.size() * 2 + question.size());
            }
            std::memcpy(out.data() + used, question.data(), question.size());
            used += question.size();
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(used);
        return out;
    }

private:
    iconv_t cd_;
};

std::string_view WideQuestion() {
    static const char16_t mark = u'?';
    return {reinterpret_cast<const char*>(&mark), sizeof mark};
}

bool IsAnsiLead(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

bool IsAnsiDigit(unsigned char byte) {
    return byte >= 0x30 && byte <= 0x39;
}

// The length of the character that starts at pos; 0 when it runs past the end.
size_t AnsiCharacterLength(std::string_view text, size_t pos) {
    const auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    if (!IsAnsiLead(at(pos))) {
        return 1;
    }
    if (pos + 1 >= text.size()) {
        return 0;
    }
    if (!IsAnsiDigit(at(pos + 1))) {
        return 2;
    }
    if (pos + 3 >= text.size()) {
        return 0;
    }
    return IsAnsiLead(at(pos + 2)) && IsAnsiDigit(at(pos + 3)) ? 4 : 2;
}

}  // namespace

std::string Utf8ToAnsi(std::string_view utf8) {
    thread_local Converter converter(kAnsi, kUtf8);
    return converter.Run(utf8, BadUtf8Length, "?");
}

std::string AnsiToUtf8(std::string_view ansi) {
    thread_local Converter converter(kUtf8, kAnsi);
    return converter.Run(ansi, BadAnsiLength, "?");
}

std::u16string AnsiToWide(std::string_view ansi) {
    thread_local Converter converter(kWide, kAnsi);
    const std::string bytes = converter.Run(ansi, BadAnsiLength, WideQuestion());
    std::u16string wide(bytes.size() / sizeof(char16_t), u'\0');
    std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(char16_t));
    return wide;
}

std::string WideToAnsi(std::u16string_view wide) {
    thread_local Converter converter(kAnsi, kWide);
    const std::string_view bytes(reinterpret_cast<const char*>(wide.data()),
                                 wide.size() * sizeof(char16_t));
    return converter.Run(bytes, BadWideLength, "?");
}

std::string CutAtCharacter(std::string_view text, size_t maxBytes) {
    size_t end = 0;
    while (end < text.size()) {
        const size_t length = AnsiCharacterLength(text, end);
        if (length == 0 || end + length > maxBytes) {
            break;
        }
        end += length;
    }
    return std::string(text.substr(0, end));
}
