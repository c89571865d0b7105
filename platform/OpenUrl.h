#pragma once
#include <string_view>

// Opens an address in the user's browser (xdg-open, detached). LUMORA_OPEN_URL_LOG, when
// set, names a file that gets one line per address instead (tests, headless demo).
bool OpenUrl(std::string_view url);
