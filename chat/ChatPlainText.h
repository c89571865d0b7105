#pragma once
// The text a stored chat body reads as, for lists and search hits that show it on one
// line: a body is an html fragment (escaped text, links, line breaks, and whatever html
// the site's mail carried).
#include <string>
#include <string_view>

// Tags are removed, their text kept; line breaks (tags or characters) become one space;
// the character entities are replaced by their characters (an unknown one stays as it
// is). 8-bit text of the program's code page in and out; two-byte characters are copied
// whole.
std::string ChatHtmlToText(std::string_view html);
