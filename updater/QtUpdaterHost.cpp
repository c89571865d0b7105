#include "updater/QtUpdaterHost.h"

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <thread>

#include "updater/CMainDlg.h"

void QtUpdaterHost::PostToWindow(unsigned message, uintptr_t wParam) {
    window_.PostMessage(message, wParam);
}

void QtUpdaterHost::ShowMessage(const std::string& caption, const std::string& text) {
    const auto show = [caption, text] {
        QMessageBox box(QMessageBox::Information, QString::fromStdString(caption),
                        QString::fromStdString(text), QMessageBox::Ok);
        box.exec();
    };
    // Windows live on the GUI thread; the worker waits there until the box is closed.
    if (QThread::currentThread() == qApp->thread()) {
        show();
    } else {
        QMetaObject::invokeMethod(qApp, show, Qt::BlockingQueuedConnection);
    }
}

void QtUpdaterHost::Wait(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The process ends from whichever thread reaches the end; the message loop is never left.
void QtUpdaterHost::EndProcess(int code) {
    std::fflush(nullptr);
    _exit(code);
}
