/*
 * Wraps a message number and wParam in a Qt event and posts it to a target's event queue.
 */
#include "ui/controls/WindowMessageEvent.h"

#include <QCoreApplication>
#include <QObject>

WindowMessageEvent::WindowMessageEvent(unsigned message, std::intptr_t wParam)
    : QEvent(Type()), message_(message), wParam_(wParam) {}

QEvent::Type WindowMessageEvent::Type() {
    // The event type is registered once and reused, so every WindowMessageEvent shares a single
    // type value.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void WindowMessageEvent::Post(QObject* target, unsigned message, std::intptr_t wParam) {
    if (target != nullptr) {
        // Posting gives the event to Qt, which frees it after delivery.
        QCoreApplication::postEvent(target, new WindowMessageEvent(message, wParam));
    }
}
