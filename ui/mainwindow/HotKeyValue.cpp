#include "ui/mainwindow/HotKeyValue.h"

#include <Qt>

namespace {

constexpr unsigned kVkF1 = 112;
constexpr unsigned kVkF12 = 123;

bool IsDigitOrLetter(unsigned vk) {
    return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z');
}

}  // namespace

unsigned VirtualKeyOf(int qtKey) {
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) {
        return static_cast<unsigned>(qtKey);  // Qt uses the same codes for these
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) {
        return kVkF1 + static_cast<unsigned>(qtKey - Qt::Key_F1);
    }
    return 0;
}

unsigned PackHotKey(const HotKeyParts& parts) {
    unsigned value = parts.virtualKey & 0xFFu;
    if (parts.ctrl) {
        value |= kHotKeyCtrlBits;
    }
    if (parts.alt) {
        value |= kHotKeyAltBits;
    }
    if (parts.shift) {
        value |= kHotKeyShiftBit;
    }
    return value;
}

HotKeyParts UnpackHotKey(unsigned value) {
    HotKeyParts parts;
    parts.ctrl = (value & kHotKeyCtrlBits) != 0;
    parts.alt = (value & kHotKeyAltBits) != 0;
    parts.shift = (value & kHotKeyShiftBit) != 0;
    parts.virtualKey = value & 0xFFu;
    return parts;
}

QString HotKeyText(unsigned value) {
    const HotKeyParts parts = UnpackHotKey(value);
    QString text;
    if (parts.ctrl) {
        text += QStringLiteral("Ctrl+");
    }
    if (parts.alt) {
        text += QStringLiteral("Alt+");
    }
    if (parts.shift) {
        text += QStringLiteral("Shift+");
    }
    if (IsDigitOrLetter(parts.virtualKey)) {
        text += QChar(static_cast<char16_t>(parts.virtualKey));
    } else if (parts.virtualKey >= kVkF1 && parts.virtualKey <= kVkF12) {
        text += QStringLiteral("F%1").arg(parts.virtualKey - 111);
    }
    return text;
}
