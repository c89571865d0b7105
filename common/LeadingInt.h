#pragma once
#include <string_view>

// The leading decimal number of a text by the rules of atoi: blanks skipped, an optional
// sign, then digits up to the first non-digit; 0 when there are no digits. Values beyond
// the range of int are clamped instead of being undefined.
int LeadingInt(std::string_view text);
