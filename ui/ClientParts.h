#pragma once
// The parts the client's windows are handed, made once by the program's start-up: the
// login flow over the shared state, the message box that the message pipeline parks
// messages in, the chat windows' factory that the contact list and the pipeline open
// windows with, and the contact panel's hooks over them.
#include <QPointer>
#include <functional>
#include <memory>

#include "controllers/LoginFlow.h"
#include "ui/CContactDlg.h"
#include "ui/CMessageBoxDlg.h"
#include "ui/CSearchHistoryDlg.h"
#include "ui/ChatWindowFactory.h"

class AppSettings;
class CAvatarImageLists;
class CAvatarManage;
class CBlockUsersManage;
class ContactList;
class MessagePipeline;
class PendingOpenChat;
class UnreadQueue;
class UserStore;

// The process-wide objects the windows work with.
struct SharedState {
    AppSettings* settings = nullptr;
    UserStore* store = nullptr;
    ContactList* contacts = nullptr;
    UnreadQueue* queue = nullptr;
    CAvatarManage* avatars = nullptr;
    std::shared_ptr<CAvatarImageLists> pictures;
    CBlockUsersManage* blockList = nullptr;
    PendingOpenChat* pendingOpenChat = nullptr;
    // None in tests of the windows alone: no loops start and nothing is handed over.
    MessagePipeline* pipeline = nullptr;

    // The program's: the IM session's login thread, the command pipe and the exit
    // sequence reach the same objects without a window, so they stay process-wide.
    static SharedState Process();
};

class ClientParts {
public:
    // After the application exists (the message box is a window).
    explicit ClientParts(SharedState shared);
    // The chat-window factories are withdrawn.
    ~ClientParts();
    ClientParts(const ClientParts&) = delete;
    ClientParts& operator=(const ClientParts&) = delete;

    // The contact panel's hooks; sendPresence sends the presence "chat" on the session.
    ContactPanelHooks PanelHooks(std::function<void()> sendPresence);
    CMessageBoxDlg& MessageBox() { return messageBox_; }
    LoginFlow& Flow() { return flow_; }
    ChatWindowFactory& ChatWindows() { return chatWindows_; }
    // Opens the history search window, or brings the open one forward.
    void OpenHistorySearch(QWidget* parent);

private:
    SharedState shared_;
    LoginFlow flow_;
    CMessageBoxDlg messageBox_;
    ChatWindowFactory chatWindows_;
    QPointer<CSearchHistoryDlg> historySearch_;
};
