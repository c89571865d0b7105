#pragma once
// Decoding of application/x-www-form-urlencoded text (a REST body or a query string).
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using FormFields = std::vector<std::pair<std::string, std::string>>;

// "%XX" becomes its byte and "+" a blank; a "%" without two hex digits stays as it is.
std::string PercentDecode(std::string_view text);
// Fields in body order, names and values decoded; pieces without "=" get an empty value.
FormFields ParseForm(std::string_view body);
// The value of the first field of that name.
std::optional<std::string> FindField(const FormFields& fields, std::string_view name);
