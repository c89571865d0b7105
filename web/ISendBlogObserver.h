#pragma once

// Result of account.editProfile (the mood text), called on the request's worker thread.
class ISendBlogObserver {
public:
    virtual ~ISendBlogObserver() = default;
    virtual void OnBlogSent(int code) = 0;
};
