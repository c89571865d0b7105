#pragma once
// A numbered window message posted to a Qt object: the windows keep the message numbers
// of the design, and a receiver takes them in its event handler.
#include <QEvent>
#include <cstdint>

class QObject;

class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(unsigned message, std::intptr_t wParam);

    // The event type every window message travels as.
    static QEvent::Type Type();
    // Queues the message for target; nothing when there is no target.
    static void Post(QObject* target, unsigned message, std::intptr_t wParam = 0);

    unsigned Message() const { return message_; }
    std::intptr_t WParam() const { return wParam_; }

private:
    unsigned message_;
    std::intptr_t wParam_;
};
