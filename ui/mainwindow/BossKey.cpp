#include "ui/mainwindow/BossKey.h"

#include "platform/GlobalHotKey.h"
#include "ui/mainwindow/HotKeyValue.h"

namespace {

unsigned HotKeyModifiers(const HotKeyParts& parts) {
    return (parts.ctrl ? kHotKeyModControl : 0u) | (parts.alt ? kHotKeyModAlt : 0u) |
           (parts.shift ? kHotKeyModShift : 0u);
}

}  // namespace

BossKey::~BossKey() {
    Unregister();
}

int BossKey::Register(unsigned value) {
    if (!hotKey_) {
        return 0;
    }
    Unregister();
    // A desktop without system-wide keys: the settings dialog says so instead of a box at
    // every start. An earlier registration of the identifier goes either way.
    if (value == 0 || !hotKey_->Available()) {
        hotKey_->Unregister(kBossHotKeyId);
        return 0;
    }
    const HotKeyParts parts = UnpackHotKey(value);
    const int error = hotKey_->Register(kBossHotKeyId, HotKeyModifiers(parts), parts.virtualKey);
    registered_ = error == 0;
    return error;
}

void BossKey::Unregister() {
    if (registered_) {
        hotKey_->Unregister(kBossHotKeyId);
        registered_ = false;
    }
}
