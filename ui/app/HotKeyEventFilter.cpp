/*
 * Passes xcb events to the global hot key, which decides whether an event is consumed; other event
 * types pass through untouched. The helpers fetch the GUI's X connection through Qt's native
 * interface and the first screen's root window. They give null or 0 when Qt is not on X11.
 */
#include "ui/app/HotKeyEventFilter.h"

#include <xcb/xcb.h>
#include <QGuiApplication>

#include "platform/GlobalHotKey.h"

bool HotKeyEventFilter::nativeEventFilter(const QByteArray& eventType, void* message,
                                          qintptr* /*result*/) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    return hotKey_.HandleEvent(message);
}

void* GuiXcbConnection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

unsigned GuiXcbRootWindow() {
    auto* connection = static_cast<xcb_connection_t*>(GuiXcbConnection());
    if (!connection) {
        return 0;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // A connection that lists no screens gives 0 rather than reading past the iterator.
    return screens.rem > 0 ? screens.data->root : 0;
}
