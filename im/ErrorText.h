#pragma once
// The connection codes of the IM session and the texts the login panel shows for them.
#include <string>

// The library's connection-error numbering, plus the client's own 100 and 101.
inline constexpr int kConnNoError = 0;
inline constexpr int kConnLoggedIn = 1;  // with OnLoginResult(true, …)
inline constexpr int kConnRefused = 9;
inline constexpr int kConnUnreachable = 10;
inline constexpr int kConnAuthenticationFailed = 16;
inline constexpr int kConnUserDisconnected = 17;
inline constexpr int kConnNotConnected = 18;
inline constexpr int kConnLoginTimeout = 100;
inline constexpr int kConnProxyUnreachable = 101;

// The member-facing text of a code, in the program's 8-bit text; "未知错误!" for a code without
// one.
std::string ErrorText(int code);
