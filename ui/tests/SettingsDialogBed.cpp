/*
 * Builds each fixed-layout settings dialog the way the program does, handing it the bed's context,
 * its settings record or the per-member search store.
 */
#include "ui/tests/SettingsDialogBed.h"

#include "ui/contact/CModifyRemarksDlg.h"
#include "ui/contact/CSearchUsersDlg.h"
#include "ui/mainwindow/CAboutDlg.h"
#include "ui/mainwindow/CCloseHintDlg.h"
#include "ui/mainwindow/CConfigDlg.h"
#include "ui/mainwindow/CConnConfDlg.h"

SettingsDialogBed::SettingsDialogBed() {
    // The search dialog's maker reads store_.Search(), so the store is opened for a member here,
    // before any maker runs.
    store_.Open("10001");
}

// Each call to make builds a new parentless dialog; four makers capture this, so the bed must
// outlive the returned list.
std::vector<SettingsDialogBed::Dialog> SettingsDialogBed::Dialogs() {
    return {
        {"系统设置", [this] { return std::make_unique<CConfigDlg>(nullptr, bed_.Context()); }},
        {"连接设置", [this] { return std::make_unique<CConnConfDlg>(nullptr, bed_.Context()); }},
        {"修改备注姓名", [] { return std::make_unique<CModifyRemarksDlg>(nullptr, "old"); }},
        {"设置在线人员条件",
         [this] {
             return std::make_unique<CSearchUsersDlg>(nullptr, store_.Search(),
                                                      LUMORA_SOURCE_DIR "/dist/");
         }},
        {"关闭提示", [this] { return std::make_unique<CCloseHintDlg>(nullptr, bed_.settings); }},
        {"关于", [] { return std::make_unique<CAboutDlg>(nullptr); }},
    };
}
