#pragma once
// Hands the X events that the GUI's connection receives to the boss-key grab.
#include <QAbstractNativeEventFilter>

class GlobalHotKey;

class HotKeyEventFilter : public QAbstractNativeEventFilter {
public:
    explicit HotKeyEventFilter(GlobalHotKey& hotKey) : hotKey_(hotKey) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    GlobalHotKey& hotKey_;
};

// The X connection and root window of the GUI, or null and 0 on other platforms.
void* GuiXcbConnection();
unsigned GuiXcbRootWindow();
