#pragma once
// The command pipe between a second start of the client and the running one: the second
// copy asks the first to open a chat with a member. A request is exactly 260 bytes (code
// 100 little-endian, then the member id, zero-terminated, in 256 bytes); the reply is 4
// bytes (1 understood, 0 not).
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class LocalPipeServer;

inline constexpr const char* kCommandPipeName = "ParloSrvCenterPipe";
inline constexpr std::size_t kPipeRequestSize = 260;
inline constexpr std::size_t kPipeReplySize = 4;
inline constexpr std::uint32_t kPipeOpenChat = 100;
inline constexpr int kPipeWaitMs = 1000;

// Hands a member id to the running client (a posted open-chat, or the pending request).
using OpenChatRequest = std::function<void(const std::string& memberId)>;

// The request for a member id: at most 255 bytes of it, zero-filled.
std::array<char, kPipeRequestSize> MakeOpenChatRequest(std::string_view memberId);
// The reply to one request; an open-chat request hands its member id to openChat.
std::string AnswerPipeRequest(std::string_view request, const OpenChatRequest& openChat);

// The first instance's pipe service on a server that has been created: runs until the
// server is closed.
void ServeCommandPipe(LocalPipeServer& server, const OpenChatRequest& openChat);
// The thread of the first instance: creates the pipe and serves it for the life of the
// process with the process-wide pipeline; ends at once when the pipe cannot be created.
void PipeServerThread();
// Starts PipeServerThread, detached.
void StartPipeServerThread();

// The second instance: the reply of the running client, or 0 when none answered within
// the wait time.
int ForwardToFirstInstance(std::string_view memberId, int waitMs = kPipeWaitMs);
