#pragma once
// Messages between the conversation windows: the emoticon picker, its grid, the chat
// window, the notice pop-up and its simple view. The numbers are fixed; two messages
// share 1126 because they go to different windows.

inline constexpr unsigned UM_CLOSE_SELF = 1124;       // a window closes itself
inline constexpr unsigned UM_EMOTICON_CHOSEN = 1125;  // wParam: emoticon index
inline constexpr unsigned UM_EMOTICON_HOVER = 1126;   // grid → picker; wParam: emoticon index
inline constexpr unsigned UM_EMOTICON_CLOSE = 1126;   // picker → chat window
inline constexpr unsigned UM_LINK_FOLLOWED = 11019;   // simple view → its parent
