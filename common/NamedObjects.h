#pragma once
// Names that other programs of the system rely on.

// Held by the client while a member is logged in; the browser control tests it.
inline constexpr const char* kLoginStateMutexName = "356129B4-987F-11c2-A07D-451B42E1C7F2";
