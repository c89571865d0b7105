#pragma once
// Length-prefixed UTF-16 strings with the BSTR layout: a 32-bit byte count stands just
// before the characters, which are followed by a terminating zero. Either side of the
// library boundary may free what the other allocated (both use the C heap).
#include <cstdint>
#include <string>
#include <string_view>

using OLECHAR = char16_t;
using BSTR = OLECHAR*;

// nullptr when out of memory. A null text gives an empty string of the given length.
BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length);
BSTR SysAllocString(const OLECHAR* text);
// Accepts nullptr.
void SysFreeString(BSTR text);
// Characters, not counting the terminator; 0 for nullptr.
uint32_t SysStringLen(BSTR text);

// Conversions at the boundary; the program's 8-bit text is the ANSI code page.
BSTR BstrFromAnsi(std::string_view ansi);
std::string BstrToAnsi(BSTR text);
std::u16string_view BstrView(BSTR text);
