#pragma once
// Messages waiting to be read, as the main window signals them: the count, the tray icon
// that changes its picture once a second while any wait, the count in the tray's tip and,
// where no tray icon can flash, the count in the window's title with the desktop's
// urgency hint.
#include <QString>
#include <atomic>

class QWidget;
class TrayPresence;

class UnreadFlash {
public:
    // title: the window's title without a count.
    UnreadFlash(QWidget& window, TrayPresence& tray, QString title);

    // Any thread.
    void Add();
    // Never below zero: the message box may have taken them all while these waited.
    void Remove();
    int Count() const { return count_.load(); }
    // The message box took them all.
    void Clear();

    // GUI thread. A step of the window's timer: the tray icon's picture.
    void Flash();
    // The count in the tip, and in the title where no tray icon can flash.
    void Show();

private:
    QWidget& window_;
    TrayPresence& tray_;
    const QString title_;
    std::atomic<int> count_{0};
    // The count the title shows (0: none); -1 before the first Show.
    int inTitle_ = -1;
};
