#pragma once
// Thread messages of the received-message pipeline. Heap payloads travel as owning
// pointers released into the parameter; the handler (or, when the loop quits first, its
// drop handler) takes them back and frees them.

inline constexpr unsigned UM_CLOSE_SELF = 1124;
inline constexpr unsigned UM_SHOW_MESSAGE = 11009;     // lParam: QueuedMessage*
inline constexpr unsigned UM_CHAT_ACTIVITY = 11011;    // to the main window
inline constexpr unsigned UM_MESSAGE_PENDING = 11015;  // no payload
inline constexpr unsigned UM_FOCUS_CHAT = 11016;       // wParam: std::string* jid, lParam: flag
inline constexpr unsigned UM_OPEN_CHAT = 11020;        // wParam: std::string* member id
