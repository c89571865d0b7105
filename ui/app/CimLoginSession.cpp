/*
 * Forwards each ILoginSession call unchanged to the held CIM. Detach clears CIM's UI pointer, so
 * no further IUiWnd calls reach the window.
 */
#include "ui/app/CimLoginSession.h"

#include "im/CIM.h"

bool CimLoginSession::StartLogin(const std::string& userName, IUiWnd* ui,
                                 const std::string& password) {
    return cim_.StartLogin(userName, ui, password);
}

bool CimLoginSession::CancelLogin() {
    return cim_.CancelLogin();
}

bool CimLoginSession::Logout() {
    return cim_.Logout();
}

void CimLoginSession::Detach() {
    cim_.SetUi(nullptr);
}

bool CimLoginSession::WaitForLoginThread(int timeoutMs) {
    return cim_.WaitForLoginThread(timeoutMs);
}
