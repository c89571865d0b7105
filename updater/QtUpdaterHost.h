#pragma once
// The updater's host in the real program: posts to the progress window, shows message
// boxes and questions on the GUI thread, sleeps, and ends the process directly.
#include "updater/IUpdaterHost.h"

class CMainDlg;

class QtUpdaterHost : public IUpdaterHost {
public:
    explicit QtUpdaterHost(CMainDlg& window) : window_(window) {}

    void PostToWindow(unsigned message, uintptr_t wParam) override;
    void ShowMessage(const std::string& caption, const std::string& text) override;
    bool Ask(const std::string& text, const std::string& yes, const std::string& no) override;
    void ShowProgress(int percent, const std::string& status) override;
    void Wait(int ms) override;
    void EndProcess(int code) override;

private:
    CMainDlg& window_;
};
