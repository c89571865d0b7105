/*
 * Both ends of the command pipe. A second copy builds a fixed-size request with MakePipeRequest
 * and reads the 4-byte reply through CallFirstInstance. In the first instance, a detached thread
 * creates the server and answers each request through AnswerPipeRequest. Open-chat requests go to
 * the callback given when the thread starts; show requests go through a process-wide handler that
 * the main window sets later under a mutex.
 */
#include "controllers/CommandPipe.h"

#include <cstring>
#include <mutex>
#include <thread>

#include "controllers/CommandLine.h"
#include "controllers/MessagePipeline.h"
#include "platform/LocalPipe.h"

namespace {

std::uint32_t ReadLittleEndian(std::string_view bytes) {
    std::uint32_t value = 0;
    // Byte 3 is shifted in first, so byte 0 ends up lowest: bytes 01 00 00 00 read as 1.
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

// The main window's show request; one per process, as the pipe thread is.
struct ShowWindowHandler {
    std::mutex mutex;
    ShowWindowRequest call;

    void Set(ShowWindowRequest showWindow) {
        std::lock_guard lock(mutex);
        call = std::move(showWindow);
    }
    void Run(const std::string& token) {
        ShowWindowRequest show;
        {
            std::lock_guard lock(mutex);
            // The call is copied under the lock and run outside it, so a slow show never blocks
            // SetShowWindowHandler.
            show = call;
        }
        if (show) {
            show(token);
        }
    }
};

ShowWindowHandler& ProcessShowWindowHandler() {
    static ShowWindowHandler handler;
    return handler;
}

int CallFirstInstance(std::uint32_t code, std::string_view text, int waitMs) {
    const auto request = MakePipeRequest(code, text);
    std::string reply;
    if (!CallLocalPipe(kCommandPipeName, std::string_view(request.data(), request.size()), reply,
                       kPipeRequestSize, waitMs) ||
        reply.size() < kPipeReplySize) {
        return 0;
    }
    return static_cast<int>(ReadLittleEndian(reply));
}

}  // namespace

std::array<char, kPipeRequestSize> MakePipeRequest(std::uint32_t code, std::string_view text) {
    std::array<char, kPipeRequestSize> request{};
    WriteLittleEndian(request.data(), code);
    // At most 255 bytes leave the last of the 256 zero-filled text bytes at zero, so the text
    // stays terminated.
    const size_t length = std::min<size_t>(text.size(), 255);
    std::memcpy(request.data() + 4, text.data(), length);
    return request;
}

std::string AnswerPipeRequest(std::string_view request, const PipeCommands& commands) {
    if (request.size() < 4) {
        return Reply(0);
    }
    std::string_view text = request.substr(4);
    // The text ends at its first zero; without one, it takes every byte after the code.
    text = text.substr(0, text.find('\0'));
    switch (ReadLittleEndian(request)) {
        case kPipeOpenChat:
            // Anything else would open a chat window with whatever the caller wrote.
            if (!IsMemberId(text) || !commands.openChat) {
                return Reply(0);
            }
            commands.openChat(std::string(text));
            return Reply(1);
        case kPipeShowWindow:
            if (commands.showWindow) {
                commands.showWindow(std::string(text));
            }
            // A show request is answered 1 even with no handler set, so the second copy sees it
            // understood.
            return Reply(1);
        default:
            return Reply(0);
    }
}

void ServeCommandPipe(LocalPipeServer& server, const PipeCommands& commands) {
    server.Serve(kPipeRequestSize,
                 [&](std::string_view request) { return AnswerPipeRequest(request, commands); });
}

void SetShowWindowHandler(ShowWindowRequest showWindow) {
    ProcessShowWindowHandler().Set(std::move(showWindow));
}

void PipeServerThread(const OpenChatRequest& openChat) {
    // Static, so the server lives as long as the process, like the detached thread serving it.
    static LocalPipeServer server;
    if (!server.Create(kCommandPipeName)) {
        return;
    }
    // The show callback looks up the handler on each request, so a handler set after this thread
    // started is still used.
    ServeCommandPipe(server, {openChat, [](const std::string& token) {
                                  ProcessShowWindowHandler().Run(token);
                              }});
}

void StartPipeServerThread(OpenChatRequest openChat) {
    // Detached, so nothing joins the thread or waits for it.
    std::thread(PipeServerThread, std::move(openChat)).detach();
}

int ForwardToFirstInstance(std::string_view memberId, int waitMs) {
    return CallFirstInstance(kPipeOpenChat, memberId, waitMs);
}

int AskFirstInstanceToShow(std::string_view activationToken, int waitMs) {
    return CallFirstInstance(kPipeShowWindow, activationToken, waitMs);
}
