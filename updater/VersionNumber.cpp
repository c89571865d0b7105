/*
 * Converts version texts to and from double with std::from_chars and std::to_chars, which ignore
 * the locale; text with no number gives 0.0, and a failed format gives "0.00".
 */
#include "updater/VersionNumber.h"

#include <cctype>
#include <charconv>

double ParseDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    // A leading plus is skipped here because from_chars, unlike atof, rejects it.
    if (i < text.size() && text[i] == '+')
        ++i;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    (void)end;
    return error == std::errc() ? value : 0.0;
}

std::string FormatDecimal2(double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (result.ec != std::errc())
        return "0.00";
    return std::string(buffer, result.ptr);
}
