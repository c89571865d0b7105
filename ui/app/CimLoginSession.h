/*
 * Declares the ILoginSession adapter over a CIM that it references but does not own, so the CIM
 * must outlive it.
 */
#pragma once
#include "ui/app/ILoginSession.h"

class CIM;

class CimLoginSession : public ILoginSession {
public:
    explicit CimLoginSession(CIM& cim) : cim_(cim) {}
    bool StartLogin(const std::string& userName, IUiWnd* ui, const std::string& password) override;
    bool CancelLogin() override;
    bool Logout() override;
    void Detach() override;
    bool WaitForLoginThread(int timeoutMs) override;

private:
    CIM& cim_;
};
