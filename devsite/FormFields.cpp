/*
 * Decodes form-urlencoded text into ordered name/value pairs and looks names up in them. ParseForm
 * splits on "&", splits each piece at its first "=", and decodes both halves with PercentDecode;
 * FindField scans the result in order.
 */
#include "devsite/FormFields.h"

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            // Both hex digits must exist and be valid: "%41" becomes "A" and skips two characters,
            // while "%4" or "%zz" falls through and keeps the "%".
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

FormFields ParseForm(std::string_view body) {
    FormFields fields;
    while (!body.empty()) {
        const size_t amp = body.find('&');
        const std::string_view piece = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
        // Empty pieces, as in "a=1&&b=2" or a trailing "&", are skipped. Duplicate names are all
        // kept, and FindField returns the first.
        if (piece.empty()) {
            continue;
        }
        const size_t eq = piece.find('=');
        fields.emplace_back(
            PercentDecode(piece.substr(0, eq)),
            eq == std::string_view::npos ? std::string() : PercentDecode(piece.substr(eq + 1)));
    }
    return fields;
}

std::optional<std::string> FindField(const FormFields& fields, std::string_view name) {
    for (const auto& [key, value] : fields) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}
