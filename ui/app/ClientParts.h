#pragma once
// The windows' side of the session, made once by the program's start-up: the message box
// that the pipeline parks messages in, the chat windows' factory, the notice pop-ups with
// the desktop's notifications, and the contact panel with its controllers over the
// session's parts.
// Attach hands them to the session with the main window; the destructor takes them back
// before the windows go.
#include <QMetaObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "controllers/ContactPanelController.h"
#include "ui/chat/CSearchHistoryDlg.h"
#include "ui/chat/ChatViewFactory.h"
#include "ui/contact/CContactDlg.h"
#include "ui/notices/CMessageBoxDlg.h"
#include "ui/notices/NoticePopups.h"

class CMainDlg;
class ClientSession;

class ClientParts {
public:
    // After the application exists (the message box is a window). The windows draw the
    // avatars of the session's avatar cache; its pictures are read with Qt from here on.
    ClientParts(ClientSession& session, ChatViewHooks chatHooks);
    ~ClientParts();
    ClientParts(const ClientParts&) = delete;
    ClientParts& operator=(const ClientParts&) = delete;

    // The session's pipeline reaches the windows from here on.
    void Attach(CMainDlg& window, NoticeDesktop desktop = {});
    // The contact panel's window, made beside its controllers, which go with the window;
    // sendPresence sends the presence "chat" on the session. One panel at a time.
    IContactPanel* MakeContactPanel(QWidget* parent, IMainWnd* mainWnd,
                                    std::function<void()> sendPresence);
    // What the panel's window is given.
    ContactPanelHooks PanelHooks();
    // What the panel's controllers are given.
    ContactPanelContext PanelContext(IMainWnd* mainWnd, std::function<void()> sendPresence);
    CMessageBoxDlg& MessageBox() { return messageBox_; }
    ChatViewFactory& ChatViews() { return chatViews_; }
    NoticePopups* Notices() { return notices_ ? &*notices_ : nullptr; }
    // Opens the history search window, or brings the open one forward.
    void OpenHistorySearch(QWidget* parent);

private:
    ClientSession& session_;
    CMessageBoxDlg messageBox_;
    ChatViewFactory chatViews_;
    std::optional<NoticePopups> notices_;
    QPointer<CSearchHistoryDlg> historySearch_;
    QMetaObject::Connection unhidden_;
    std::unique_ptr<ContactPanelController> panel_;
    QMetaObject::Connection panelGone_;
};
