/*
 * Builds the real program's UiContext with a live clock, cursor, tray query, beep and settings
 * saving, and decides from the Qt platform name whether windows may be placed.
 */
#include "ui/app/UiContext.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>
#include <QSystemTrayIcon>

#include "platform/Clock.h"
#include "settings/SettingsFile.h"

bool PlatformPlacesWindows() {
    // Any platform whose name begins with "wayland" counts as unable to place windows.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

UiContext DefaultUiContext(AppSettings& settings) {
    UiContext context;
    context.settings = &settings;
    context.tick = [] { return TickCount(); };
    context.cursorPos = [] { return QCursor::pos(); };
    context.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    context.placesWindows = PlatformPlacesWindows();
    context.saveSettings = [](const AppSettings& settings) {
        // Saved without the clean-exit mark.
        return SaveSettings(settings, false);
    };
    context.beep = [] { QApplication::beep(); };
    return context;
}
