/*
 * Allocates, measures and frees BSTRs as one C-heap block holding the byte count, the characters
 * and a zero, with the returned pointer aimed just past the count. Freeing and measuring step back
 * over that count, so they need pointers made by SysAllocStringLen.
 */
#include "platform/com/Bstr.h"

#include <cstdlib>
#include <cstring>

#include "common/TextConv.h"

BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) {
    // Caps the length so count, characters and terminator fit in 32 bits; length 3 gives a byte
    // count of 6 and a 12-byte block.
    if (length > (UINT32_MAX - sizeof(uint32_t) - sizeof(OLECHAR)) / sizeof(OLECHAR)) {
        return nullptr;
    }
    const uint32_t bytes = length * sizeof(OLECHAR);
    auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    auto* chars = reinterpret_cast<OLECHAR*>(block + sizeof(uint32_t));
    if (text) {
        std::memcpy(chars, text, bytes);
    } else {
        std::memset(chars, 0, bytes);
    }
    chars[length] = 0;
    return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, static_cast<uint32_t>(std::char_traits<OLECHAR>::length(text)));
}

void SysFreeString(BSTR text) {
    if (text)
        std::free(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

uint32_t SysStringLen(BSTR text) {
    if (!text)
        return 0;
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<char*>(text) - sizeof(uint32_t), sizeof bytes);
    return bytes / sizeof(OLECHAR);
}

std::u16string_view BstrView(BSTR text) {
    // A null BSTR reads as an empty view.
    return {text ? text : u"", SysStringLen(text)};
}

BSTR BstrFromAnsi(std::string_view ansi) {
    const std::u16string wide = AnsiToWide(ansi);
    return SysAllocStringLen(wide.data(), static_cast<uint32_t>(wide.size()));
}

std::string BstrToAnsi(BSTR text) {
    return WideToAnsi(BstrView(text));
}
