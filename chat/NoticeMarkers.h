#pragma once
// The markers that the site's notices carry in their body, and what the pipeline does
// with a notice because of them.
#include <string_view>

inline constexpr std::string_view kOnlineNoteMarker = "<!---msg_type=online_note--->";
inline constexpr std::string_view kJpaiMarker = "<!---msg_type=jpai--->";
inline constexpr std::string_view kAddCartMarker = "<!---msg_type=add_cart--->";
inline constexpr std::string_view kEscapeCartMarker = "<!---msg_type=escape_cart--->";
inline constexpr std::string_view kKickCartMarker = "<!---msg_type=kick_cart--->";
inline constexpr std::string_view kSendEmailMarker = "<!---msg_type=send_email--->";

enum class NoticeIntake { Drop, FetchMail, Queue };

// A notice arriving from the session: dropped, a new-mail signal, or queued to be shown.
NoticeIntake IntakeOfNotice(std::string_view body, int onlineHint);
// A notice taken off the queue: true when it is handled without being shown.
bool NoticeHandledOnDequeue(std::string_view body, int onlineHint);
