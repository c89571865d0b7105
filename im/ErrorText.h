#pragma once
// The connection codes of the IM session and the texts the login panel shows for them.
#include <string>

// The library's connection-error numbering, plus the client's own 100 to 102.
inline constexpr int kConnNoError = 0;
inline constexpr int kConnLoggedIn = 1;  // with OnLoginResult(true, …)
inline constexpr int kConnRefused = 9;
inline constexpr int kConnUnreachable = 10;
inline constexpr int kConnAuthenticationFailed = 16;
inline constexpr int kConnUserDisconnected = 17;
inline constexpr int kConnNotConnected = 18;
inline constexpr int kConnLoginTimeout = 100;
inline constexpr int kConnProxyUnreachable = 101;
// The server ended the session because the account logged in elsewhere with the same
// resource (a stream error "conflict"); the client's own code, as the library reports 1.
inline constexpr int kConnReplaced = 102;

// The member-facing text of a code, in the program's 8-bit text; "未知错误!" for a code without
// one.
std::string ErrorText(int code);
