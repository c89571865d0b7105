#pragma once
// Version numbers are decimal texts compared as numbers (3.10 equals 3.1). Parsing and
// formatting ignore the process locale, which a GUI program sets from the environment.
#include <string>
#include <string_view>

// The leading decimal number of the text, after blanks (atof rules); 0.0 when none.
double ParseDecimal(std::string_view text);
// Two decimals, with a point: 3.1 → "3.10".
std::string FormatDecimal2(double value);
