#include "controllers/CommandPipe.h"

#include <cstring>
#include <thread>

#include "controllers/MessagePipeline.h"
#include "platform/LocalPipe.h"

namespace {

std::uint32_t ReadLittleEndian(std::string_view bytes) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    }
    return value;
}

void WriteLittleEndian(char* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

std::string Reply(std::uint32_t value) {
    std::string reply(kPipeReplySize, '\0');
    WriteLittleEndian(reply.data(), value);
    return reply;
}

}  // namespace

std::array<char, kPipeRequestSize> MakeOpenChatRequest(std::string_view memberId) {
    std::array<char, kPipeRequestSize> request{};
    WriteLittleEndian(request.data(), kPipeOpenChat);
    const size_t length = std::min<size_t>(memberId.size(), 255);
    std::memcpy(request.data() + 4, memberId.data(), length);
    return request;
}

std::string AnswerPipeRequest(std::string_view request, const OpenChatRequest& openChat) {
    if (request.size() < 4 || ReadLittleEndian(request) != kPipeOpenChat) {
        return Reply(0);
    }
    const std::string_view text = request.substr(4);
    openChat(std::string(text.substr(0, text.find('\0'))));
    return Reply(1);
}

void ServeCommandPipe(LocalPipeServer& server, const OpenChatRequest& openChat) {
    server.Serve(kPipeRequestSize,
                 [&](std::string_view request) { return AnswerPipeRequest(request, openChat); });
}

void PipeServerThread() {
    static LocalPipeServer server;
    if (!server.Create(kCommandPipeName)) {
        return;
    }
    ServeCommandPipe(server, [](const std::string& memberId) {
        MessagePipeline::Instance().RequestOpenChat(memberId);
    });
}

void StartPipeServerThread() {
    std::thread(PipeServerThread).detach();
}

int ForwardToFirstInstance(std::string_view memberId, int waitMs) {
    const auto request = MakeOpenChatRequest(memberId);
    std::string reply;
    if (!CallLocalPipe(kCommandPipeName, std::string_view(request.data(), request.size()), reply,
                       kPipeRequestSize, waitMs) ||
        reply.size() < kPipeReplySize) {
        return 0;
    }
    return static_cast<int>(ReadLittleEndian(reply));
}
