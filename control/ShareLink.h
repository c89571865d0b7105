#pragma once
#include <cstddef>
#include <string>
#include <string_view>

class CParloWebComApp;

// Characters of the buffer that the canonical form of a shared address must fit in.
inline constexpr size_t kShareUrlBufferChars = 2048;

// The site's share page signed in as the client's member, for a page address in the
// program's 8-bit text. An address whose canonical form does not fit the buffer is
// appended as it stands.
std::string ShareAddress(const CParloWebComApp& app, std::string_view pageUrl);
