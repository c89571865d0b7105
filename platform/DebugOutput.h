#pragma once
#include <string_view>

// One line of diagnostics: to stderr when LUMORA_DEBUG is set, else nowhere.
void DebugOutput(std::string_view line);
