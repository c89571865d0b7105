#pragma once
// The boss key's registration: the key of MainWndHotKey held system-wide under
// kBossHotKeyId, registered again after the settings change and let go with the window.
// What the key does is the main window's.
class IGlobalHotKey;

// The identifier under which the boss key is registered.
inline constexpr int kBossHotKeyId = 112233;

class BossKey {
public:
    // hotKey may be null (no system-wide keys at all).
    explicit BossKey(IGlobalHotKey* hotKey) : hotKey_(hotKey) {}
    ~BossKey();
    BossKey(const BossKey&) = delete;
    BossKey& operator=(const BossKey&) = delete;

    // The packed key (HotKeyValue); 0, or a desktop without system-wide keys, holds none.
    // The desktop's error code when it refused the key, else 0.
    int Register(unsigned value);
    void Unregister();

private:
    IGlobalHotKey* hotKey_;
    bool registered_ = false;
};
