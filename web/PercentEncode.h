#pragma once
#include <string>
#include <string_view>

// Percent-encodes every byte except the unreserved characters A-Z a-z 0-9 - . _ ~, so a
// value can travel in a query string or an application/x-www-form-urlencoded body
// without its "&", "=", "+" or "%" changing the meaning ("+" becomes "%2B").
std::string PercentEncode(std::string_view value);
