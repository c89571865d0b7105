// Command-pipe requests of any length and content: the reply is always four bytes of 0 or
// 1, and an accepted member id is 1 to 20 digits; a show request's token holds no zero byte.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "controllers/CommandLine.h"
#include "controllers/CommandPipe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view request(reinterpret_cast<const char*>(data),
                                   size < kPipeRequestSize ? size : kPipeRequestSize);
    std::string id;
    std::string token;
    int calls = 0;
    const PipeCommands commands{[&](const std::string& memberId) {
                                    id = memberId;
                                    ++calls;
                                },
                                [&](const std::string& text) {
                                    token = text;
                                    ++calls;
                                }};
    const std::string reply = AnswerPipeRequest(request, commands);
    const bool accepted = reply == std::string("\x01\0\0\0", 4);
    if (reply.size() != 4 || (!accepted && reply != std::string(4, '\0')) ||
        accepted != (calls == 1) || (!id.empty() && !IsMemberId(id)) ||
        token.find('\0') != std::string::npos) {
        std::abort();
    }
    return 0;
}
