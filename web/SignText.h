#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "web/RestField.h"

// The REST signature: every signed field as name=value, sorted by name in ascending byte
// order, joined without separator, followed by the signing key; the MD5 of that as 32
// lower-case hexadecimal digits. Values are taken raw, before any percent-encoding.
std::string SignText(std::vector<RestField> fields, std::string_view signKey);
