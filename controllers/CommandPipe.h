#pragma once
// The command pipe between a second start of the client and the running one: the second
// copy asks the first to open a chat with a member, or, started without one, to bring its
// main window forward. A request is exactly 260 bytes (the code little-endian, then a
// zero-terminated text in 256 bytes: the member id for 100, the desktop's activation token
// for 101); the reply is 4 bytes (1 understood, 0 not).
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
inline constexpr std::uint32_t kPipeShowWindow = 101;
inline constexpr int kPipeWaitMs = 1000;

// Hands a member id to the running client (a posted open-chat, or the pending request).
using OpenChatRequest = std::function<void(const std::string& memberId)>;
// Brings the running client's main window forward, with the desktop's activation token
// (empty when the second start had none).
using ShowWindowRequest = std::function<void(const std::string& activationToken)>;

struct PipeCommands {
    OpenChatRequest openChat;
    ShowWindowRequest showWindow;
};

// A request with a code and its text: at most 255 bytes of it, zero-filled.
std::array<char, kPipeRequestSize> MakePipeRequest(std::uint32_t code, std::string_view text);
// The reply to one request. An open-chat request hands its member id to openChat when it
// is one (IsMemberId), a show request its token to showWindow.
std::string AnswerPipeRequest(std::string_view request, const PipeCommands& commands);

// The first instance's pipe service on a server that has been created: runs until the
// server is closed.
void ServeCommandPipe(LocalPipeServer& server, const PipeCommands& commands);
// Where the show requests of later starts go once the main window is there; until then
// they are answered and dropped, as the window is about to show itself. Any thread.
void SetShowWindowHandler(ShowWindowRequest showWindow);
// The thread of the first instance: creates the pipe and serves it for the life of the
// process, open-chat requests going to openChat; ends at once when the pipe cannot be
// created.
void PipeServerThread(const OpenChatRequest& openChat);
// Starts PipeServerThread, detached.
void StartPipeServerThread(OpenChatRequest openChat);

// The second instance: the reply of the running client, or 0 when none answered within
// the wait time.
int ForwardToFirstInstance(std::string_view memberId, int waitMs = kPipeWaitMs);
// The second instance started without a member: the running client's reply to the show
// request, or 0.
int AskFirstInstanceToShow(std::string_view activationToken, int waitMs = kPipeWaitMs);
