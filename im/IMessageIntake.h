#pragma once
// Where received message stanzas go: the received-message pipeline. Called on the login
// thread; the receiver copies what it keeps.
#include <string>

class IMessageIntake {
public:
    // text: the body (the error text for an error stanza) in the program's 8-bit text;
    // type: the message sub-type (kMessageChat … kMessageNormal); sender: bare address.
    virtual void OnSystemMessage(const std::string& text, int type, const std::string& sender) = 0;

protected:
    ~IMessageIntake() = default;
};
