#pragma once
// Where chat messages are parked while windows must not pop up: the message box itself,
// which the pipeline calls on the GUI thread. The member opens them later, which hands
// them back with UM_SHOW_MESSAGE.
#include "controllers/QueuedMessage.h"

class IMessageBoxWnd {
public:
    virtual ~IMessageBoxWnd() = default;
    // The box's result; 0 when there is no box.
    virtual int ForwardToMessageBox(const QueuedMessage& message) = 0;
};
