#pragma once
// Push notices of the system account: Base64 of UTF-8 HTML, optionally led by the
// byte-order mark, carrying a "<!---msg_type=...--->" marker the client recognises.
#include <string>
#include <string_view>

inline constexpr const char* kSendEmailMarker = "<!---msg_type=send_email--->";

std::string NoticeBody(std::string_view html, bool withByteOrderMark);
// The notice that tells a member new mail waits from a sender.
std::string NewMailHtml(std::string_view senderName);
