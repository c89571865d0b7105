#pragma once
// The boss key as "setup.ini" stores it (MainWndHotKey): 0x11000000 with Ctrl, 0x00120000
// with Alt, 0x00001000 with Shift, and the virtual-key code of the key in the low byte
// (0 when only modifiers were taken). Only digits, letters and F1 to F12 are taken.
#include <QString>

inline constexpr unsigned kHotKeyCtrlBits = 0x11000000u;
inline constexpr unsigned kHotKeyAltBits = 0x00120000u;
inline constexpr unsigned kHotKeyShiftBit = 0x00001000u;

struct HotKeyParts {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    unsigned virtualKey = 0;
};

// The virtual-key code of a Qt key if it is a digit, a letter or F1 to F12, else 0.
unsigned VirtualKeyOf(int qtKey);
unsigned PackHotKey(const HotKeyParts& parts);
HotKeyParts UnpackHotKey(unsigned value);
// "Ctrl+", "Alt+", "Shift+" and the key's name ("K", "7", "F5").
QString HotKeyText(unsigned value);
