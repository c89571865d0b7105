#pragma once
#include <string>

// Receives the stored remark names, one contact at a time.
class IContactWnd {
public:
    virtual void ApplyAlias(const std::string& uid, const std::string& truename) = 0;

protected:
    ~IContactWnd() = default;
};
