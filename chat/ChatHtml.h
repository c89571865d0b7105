#pragma once
// The HTML of a message in the conversation view.
#include <string>
#include <string_view>
#include <vector>

#include "chat/EmoticonList.h"

// Every line break ("\r\n", "\n" or "\r") becomes "<br/>", and a text that does not end
// in one gets one; emoticon codes become their picture tags, two-byte characters are
// copied whole (never taken for a code) and any other byte loses its top bit. Inside a
// complete tag (as HtmlTagLength reads it) line breaks and codes stay as they are.
std::string TextToChatHtml(std::string_view text, const std::vector<EmoticonEntry>& emoticons);
// The same with the process-wide emoticon list.
std::string TextToChatHtml(std::string_view text);

// A received member message for the view: TextToChatHtml, then the whitelist sanitizer,
// which keeps only text, entities, line breaks, http/https links and the emoticon
// pictures of the list. Every received chat text reaches a view through this.
std::string ReceivedChatHtml(std::string_view text, const std::vector<EmoticonEntry>& emoticons);
std::string ReceivedChatHtml(std::string_view text);
