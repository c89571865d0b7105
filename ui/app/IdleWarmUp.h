#pragma once
// The first chat window of a process paid for what no window had used yet: the Chinese
// font's faces and glyphs at the view's sizes, the skin's rules for its controls, the
// picture readers of its buttons and emoticons. Once after the first login, when the GUI
// thread is idle, a chat window is built and drawn into an image, never shown, and thrown
// away: what it loaded stays in Qt's caches for the member's first real chat window.
#include <QObject>

#include "ui/chat/CMessageDlg.h"

class IdleWarmUp : public QObject {
    Q_OBJECT
public:
    explicit IdleWarmUp(ChatViewHooks hooks, QObject* parent = nullptr);

    // Connected to the main window's panel change: the first login starts the warm-up.
    void PanelChanged(bool loggedIn);

signals:
    // The rehearsal window has been drawn and deleted.
    void warmed();

private:
    void Rehearse();

    ChatViewHooks hooks_;
    bool started_ = false;
};
