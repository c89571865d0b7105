#pragma once
// Conversions between the program's 8-bit text (the system ANSI code page, GB18030
// here), UTF-8 (XMPP and REST) and UTF-16 (the message database). They never throw and
// never stop early: each invalid sequence of the source becomes one "?".
#include <string>
#include <string_view>

std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);
std::u16string AnsiToWide(std::string_view ansi);
std::string WideToAnsi(std::u16string_view wide);

// The longest start of the text of at most maxBytes that ends on a whole character of
// the code page (one, two or four bytes); a character cut off by the end of the text is
// left out.
std::string CutAtCharacter(std::string_view text, size_t maxBytes);
