#pragma once
#include <string>
#include <string_view>

// The text before the first "@" (the whole text when it has none).
std::string UserPart(std::string_view address);
// member id + "@" + IM_HOST
std::string MakeJid(std::string_view memberId);
// A member id as the site gives them: 1 to 20 decimal digits.
bool IsMemberId(std::string_view text);
