// The four conversions on arbitrary bytes. Whatever they produce is valid in its
// encoding, so converting it there and back again must give it unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/TextConv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string wide(reinterpret_cast<const char16_t*>(data), size / 2);
    const std::string fromUtf8 = Utf8ToAnsi(bytes);
    const std::string utf8 = AnsiToUtf8(bytes);
    const std::u16string fromAnsi = AnsiToWide(bytes);
    const std::string fromWide = WideToAnsi(wide);
    for (const std::string& ansi : {fromUtf8, fromWide, Utf8ToAnsi(utf8), WideToAnsi(fromAnsi)}) {
        if (Utf8ToAnsi(AnsiToUtf8(ansi)) != ansi || WideToAnsi(AnsiToWide(ansi)) != ansi) {
            std::abort();
        }
    }
    return 0;
}
