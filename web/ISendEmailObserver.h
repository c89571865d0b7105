#pragma once

// Result of email.sendEmail (a chat message), called on the request's worker thread:
// kRestOk when the site took the message.
class ISendEmailObserver {
public:
    virtual ~ISendEmailObserver() = default;
    virtual void OnEmailSent(int code) = 0;
};
