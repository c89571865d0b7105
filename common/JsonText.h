#pragma once
// One JSON text into a value. The parser reports nesting deeper than the builder's
// "stackLimit" (1000 by default) by an exception; a hostile answer or a damaged file of
// nested brackets must be a parse failure instead, never the end of the process.
#include <json/json.h>

#include <string>
#include <string_view>

// false when the text does not parse under the builder's rules or nests too deep; errors,
// when given, receives the parser's reason.
bool ParseJsonText(const Json::CharReaderBuilder& builder, std::string_view text,
                   Json::Value& value, std::string* errors = nullptr);
