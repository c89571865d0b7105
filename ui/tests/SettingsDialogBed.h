#pragma once
// The dialogs of fixed layout that the main window and the contact panel open, each made
// as they make it, with what they need.
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "store/UserStore.h"
#include "tests/support/TempFolder.h"
#include "ui/tests/UiTestSupport.h"

class SettingsDialogBed {
public:
    struct Dialog {
        const char* title;
        std::function<std::unique_ptr<QDialog>()> make;
    };

    SettingsDialogBed();
    std::vector<Dialog> Dialogs();

private:
    WindowTestBed bed_;
    TempFolder folder_;
    UserStore store_{folder_.Path()};
};
