#include "updater/QtUpdaterHost.h"

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "updater/CMainDlg.h"
#include "updater/UpdaterLook.h"

namespace {

// Windows live on the GUI thread; the worker waits there until the box is closed.
void OnGuiThread(const std::function<void()>& show) {
    if (QThread::currentThread() == qApp->thread()) {
        show();
    } else {
        QMetaObject::invokeMethod(qApp, show, Qt::BlockingQueuedConnection);
    }
}

// Texts that come from elsewhere (the package manager's reasons) are shown as they are, and
// the member can select and copy them, the command above all.
void AsPlainText(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
}

}  // namespace

void QtUpdaterHost::PostToWindow(unsigned message, uintptr_t wParam) {
    window_.PostMessage(message, wParam);
}

void QtUpdaterHost::ShowProgress(int percent, const std::string& status) {
    window_.PostProgress(percent, QString::fromStdString(status));
}

void QtUpdaterHost::ShowMessage(const std::string& caption, const std::string& text) {
    OnGuiThread([caption, text] {
        QMessageBox box(QMessageBox::Information, QString::fromStdString(caption),
                        QString::fromStdString(text), QMessageBox::Ok);
        AsPlainText(box);
        box.exec();
    });
}

bool QtUpdaterHost::Ask(const std::string& text, const std::string& yes, const std::string& no) {
    bool agreed = false;
    OnGuiThread([&] {
        QMessageBox box(QMessageBox::Question, kUpdaterTitle, QString::fromStdString(text));
        box.setWindowIcon(ProgramIcon());
        AsPlainText(box);
        QPushButton* first = box.addButton(QString::fromStdString(yes), QMessageBox::AcceptRole);
        box.setEscapeButton(box.addButton(QString::fromStdString(no), QMessageBox::RejectRole));
        box.setDefaultButton(first);
        box.exec();
        agreed = box.clickedButton() == first;
    });
    return agreed;
}

void QtUpdaterHost::Wait(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The process ends from whichever thread reaches the end; the message loop is never left.
void QtUpdaterHost::EndProcess(int code) {
    std::fflush(nullptr);
    _exit(code);
}
