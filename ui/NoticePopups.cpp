/*
 * Owns one pop-up per notice, each tracked by a QPointer so a pop-up deleted elsewhere reads as
 * null. ShowNotice drops the null entries before adding a new one. Open lists the live pop-ups in
 * creation order, and the destructor deletes whatever is left.
 */
#include "ui/NoticePopups.h"

#include <QApplication>

NoticePopups::NoticePopups(NoticePopupHooks hooks) : hooks_(std::move(hooks)) {}

NoticePopups::~NoticePopups() {
    for (const QPointer<CBroadcastDlg>& popup : popups_) {
        delete popup.data();
    }
}

void NoticePopups::ShowNotice(const std::string& html) {
    QWidget* foreground = QApplication::activeWindow();
    // Pruning here keeps the list from growing with every notice already closed.
    std::erase_if(popups_, [](const QPointer<CBroadcastDlg>& popup) { return popup.isNull(); });
    auto* popup = new CBroadcastDlg(hooks_);
    popups_.emplace_back(popup);
    popup->show();
    popup->SetText(html);
    popup->raise();
    // Where showing a window activates it anyway, the member's window gets it back.
    if (foreground != nullptr) {
        foreground->activateWindow();
    }
}

std::vector<CBroadcastDlg*> NoticePopups::Open() const {
    std::vector<CBroadcastDlg*> open;
    for (const QPointer<CBroadcastDlg>& popup : popups_) {
        if (!popup.isNull()) {
            open.push_back(popup.data());
        }
    }
    return open;
}
