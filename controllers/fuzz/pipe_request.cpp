// Command-pipe requests of any length and content: the reply is always four bytes of 0 or
// 1, and an accepted member id holds no zero byte and at most 256 bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "controllers/CommandPipe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view request(reinterpret_cast<const char*>(data),
                                   size < kPipeRequestSize ? size : kPipeRequestSize);
    std::string id;
    bool called = false;
    const std::string reply = AnswerPipeRequest(request, [&](const std::string& memberId) {
        id = memberId;
        called = true;
    });
    const bool accepted = reply == std::string("\x01\0\0\0", 4);
    if (reply.size() != 4 || (!accepted && reply != std::string(4, '\0')) || accepted != called ||
        id.size() > 256 || id.find('\0') != std::string::npos) {
        std::abort();
    }
    return 0;
}
