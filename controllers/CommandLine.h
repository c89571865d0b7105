#pragma once
// The client's command line, searched as one text (program path included).
#include <string>
#include <string_view>

#include "common/Jid.h"  // IsMemberId

// 1 when "?uid=" occurs with at least one character after it; the member id is the run
// of decimal digits that follows (empty when the next character is not a digit). 0
// otherwise, and the member id is left empty.
int ParseUidArgument(std::string_view commandLine, std::string& memberId);

// "/log" anywhere in the text, letter case counting (also inside a path).
bool LogArgumentGiven(std::string_view commandLine);

// The process's own command line from /proc/self/cmdline, arguments joined by spaces.
std::string ProcessCommandLine();
