#include "ui/mainwindow/UnreadFlash.h"

#include <QApplication>
#include <QWidget>
#include <utility>

#include "ui/mainwindow/TrayPresence.h"

UnreadFlash::UnreadFlash(QWidget& window, TrayPresence& tray, QString title)
    : window_(window), tray_(tray), title_(std::move(title)) {}

void UnreadFlash::Add() {
    ++count_;
}

void UnreadFlash::Remove() {
    int count = count_.load();
    while (count > 0 && !count_.compare_exchange_weak(count, count - 1)) {
    }
}

void UnreadFlash::Clear() {
    count_ = 0;
}

void UnreadFlash::Flash() {
    if (count_ > 0) {
        tray_.ShowAlternatePicture(!tray_.AlternatePictureShown());
    } else if (tray_.AlternatePictureShown()) {
        tray_.ShowAlternatePicture(false);
    }
}

void UnreadFlash::Show() {
    const int unread = count_.load();
    tray_.ShowUnread(unread);
    const int inTitle = tray_.Usable() ? 0 : unread;
    if (inTitle == inTitle_) {
        return;
    }
    // Where no tray icon can flash, the desktop marks the window as asking for attention.
    if (inTitle > inTitle_ && inTitle > 0) {
        QApplication::alert(&window_);
    }
    inTitle_ = inTitle;
    window_.setWindowTitle(inTitle > 0 ? QStringLiteral("(%1) ").arg(inTitle) + title_ : title_);
}
