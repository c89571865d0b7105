#pragma once
// The whitelist that received chat HTML passes before it reaches a view. Chat text from a
// member is HTML written by another person; what survives is text, character entities,
// line breaks, links to http/https addresses (opened in a new window, which the view hands
// to the browser) and the emoticon pictures of the list. Scripts, styles, frames, forms
// and the like are removed with their content; every other tag is removed and its text
// kept; a stray "<", ">" or "&" becomes an entity. Two-byte characters of the program's
// code page are copied whole. Pictures beyond kMaxChatPictures show as their codes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "chat/EmoticonList.h"

// The most emoticon pictures one message shows: the view lays out a message in a time
// that grows with the square of its pictures. As many as a message typed in the client
// can hold (1023 bytes of three-byte codes), so only received text ever reaches it.
inline constexpr size_t kMaxChatPictures = 341;

std::string SanitizeChatHtml(std::string_view html, const std::vector<EmoticonEntry>& emoticons);

// The length of the complete tag at the start of html as the sanitizer reads it ("<" and a
// name, attributes with their quoted values, ">"), 0 when none starts there.
size_t HtmlTagLength(std::string_view html);
