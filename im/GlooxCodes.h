#pragma once
// The client's numbering of message sub-types and presences, which is the XMPP library's
// older numbering, and its mapping onto the library in use.
#include <gloox/message.h>
#include <gloox/presence.h>

inline constexpr int kMessageChat = 4096;
inline constexpr int kMessageError = 8192;
inline constexpr int kMessageGroupchat = 16384;
inline constexpr int kMessageHeadline = 32768;
inline constexpr int kMessageNormal = 65536;

// Presence codes: 1 available, 2 chat, 3 away, 4 do not disturb, 5 extended away,
// 6 unavailable.
inline constexpr int kPresenceChat = 2;

// 0 for a sub-type the client does not know.
int MessageTypeCode(gloox::Message::MessageType type);
// Available for a code the client does not know.
gloox::Presence::PresenceType PresenceFromCode(int code);
