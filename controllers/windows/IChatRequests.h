#pragma once
// What the member asks of a conversation through its chat window (GUI thread).
#include <string>

class IChatRequests {
public:
    virtual ~IChatRequests() = default;

    // The send command with the input's text; true when it was sent (the input is cleared,
    // as it is when it held nothing but spaces and line breaks).
    virtual bool Send(const std::string& typed) = 0;
    virtual void Block() = 0;
    virtual void OpenProfile() = 0;
    virtual void OpenReport() = 0;
    virtual void OpenHistory() = 0;
    // The window's one-second step.
    virtual void Tick() = 0;
    // The events of the window's opening are handled.
    virtual void Settled() = 0;
    // The member closed the window (close box, "关闭", Esc); unsent: the text left in the
    // input.
    virtual void Closed(const std::string& unsent) = 0;
};
