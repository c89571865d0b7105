#pragma once
// System-wide hot keys (stands in for RegisterHotKey / WM_HOTKEY): a key grab on the X
// display's root window. The desktop's event reader hands every X event to HandleEvent
// (the windows' native event filter does), which reports the presses of registered keys.
// Without an X display (Wayland, offscreen) every registration fails.
#include <cstdint>
#include <functional>
#include <vector>

// Modifier flags, with the design's values.
inline constexpr unsigned kHotKeyModAlt = 0x1;
inline constexpr unsigned kHotKeyModControl = 0x2;
inline constexpr unsigned kHotKeyModShift = 0x4;

// Failure codes of Register, with the system error numbers the design shows.
inline constexpr int kHotKeyNotSupported = 50;    // no X display
inline constexpr int kHotKeyBadKey = 87;          // no key of the display makes this code
inline constexpr int kHotKeyAlreadyTaken = 1409;  // another program holds the key

class IGlobalHotKey {
public:
    virtual ~IGlobalHotKey() = default;
    // Whether the desktop lets the client have a system-wide key at all.
    virtual bool Available() const = 0;
    // virtualKey: the design's key code (digits and letters as ASCII, F1 = 112 …).
    // 0 when the key is registered under id, else a failure code.
    virtual int Register(int id, unsigned modifiers, unsigned virtualKey) = 0;
    virtual void Unregister(int id) = 0;
};

class GlobalHotKey : public IGlobalHotKey {
public:
    // connection: the xcb_connection_t of the display, or null without X; root: its root
    // window. onPressed gets the id of a registered key when it is pressed.
    GlobalHotKey(void* connection, uint32_t root, std::function<void(int id)> onPressed);
    ~GlobalHotKey() override;
    GlobalHotKey(const GlobalHotKey&) = delete;
    GlobalHotKey& operator=(const GlobalHotKey&) = delete;

    bool Available() const override { return connection_ != nullptr; }
    int Register(int id, unsigned modifiers, unsigned virtualKey) override;
    void Unregister(int id) override;
    // An xcb_generic_event_t of the connection; true when it was the press of a
    // registered key (the caller then drops it).
    bool HandleEvent(const void* event);

private:
    struct Grab {
        int id;
        uint16_t modifiers;  // X modifier mask
        uint8_t keycode;
    };
    void Ungrab(const Grab& grab);

    void* connection_;
    uint32_t root_;
    std::function<void(int)> onPressed_;
    std::vector<Grab> grabs_;
};
