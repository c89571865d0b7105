#pragma once
// The conversation with one peer: the messages exchanged since it opened, the input, and
// the tools (profile and report pages, blocking, emoticons, the stored history). Chat
// windows live on the GUI thread; SetDescription and SetDisplayName may come from any
// thread and hand their change to it without waiting.
//
// Closing the window (close box, "关闭", Esc) runs the destroy step and hides it; the
// object stays with its owner, which makes a new window the next time (HasWindow false).
// CloseSelf destroys the window and frees the object.
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>

#include "controllers/ChatWindowRules.h"
#include "controllers/windows/IChatWnd.h"
#include "controllers/windows/IChatWndFactory.h"
#include "platform/Clock.h"
#include "ui/CEmoticonDlg.h"
#include "ui/CFixHtmlView.h"
#include "ui/CHisMsgDlg.h"
#include "ui/IEditParentWnd.h"
#include "ui/ModalRunner.h"
#include "web/ISendEmailObserver.h"
#include "web/MyProfile.h"
#include "web/ObserverSink.h"

class AppSettings;
class CAvatarImageLists;
class CAvatarManage;
class CBlockUsersManage;
class CHtmlCtrlEx;
class CInputEdit;
class ContentFilter;
class IChatActivityTarget;
class IMainWnd;
class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class UnreadQueue;
class UserStore;

// What a chat window works with: the process's parts in the program, fakes in tests.
struct ChatWindowHooks {
    const AppSettings* settings = nullptr;
    CBlockUsersManage* blockList = nullptr;
    UnreadQueue* queue = nullptr;
    IMainWnd* mainWnd = nullptr;
    IChatActivityTarget* chatActivity = nullptr;
    UserStore* store = nullptr;
    const ContentFilter* filter = nullptr;
    const CAvatarManage* avatars = nullptr;
    const CAvatarImageLists* pictures = nullptr;
    std::function<MyProfile()> ownProfile;
    std::function<int()> memberLevel;
    // The site calls, each on a worker thread of its own.
    std::function<void(const std::string& uid, const std::string& text,
                       ObserverSinkPtr<ISendEmailObserver> sink)>
        sendEmail;
    std::function<void(const std::string& uid)> makeRead;
    std::function<void(const std::string& uid)> setBlack;
    std::function<void(const std::string& url)> openUrl;
    std::function<std::string(const std::string& uid)> profileUrl;
    std::function<std::string(const std::string& uid)> reportUrl;
    std::function<std::string()> certificateUrl;
    ModalRunner runModal = RunModal;
    // Opens a context menu at a screen point; the chosen action or null.
    std::function<QAction*(QMenu& menu, QPoint screenPoint)> runMenu;
    std::function<QPoint()> cursorPos;
    HtmlViewHooks view = HtmlViewHooks::Process();
    // Off in tests, which call OnTimer themselves.
    bool runTimer = true;
    // Seconds since 1970: the time of sent messages.
    std::function<std::int64_t()> now = UnixSeconds;
};

class CMessageDlg : public QDialog,
                    public IChatWnd,
                    public IEditParentWnd,
                    public ISendEmailObserver {
    Q_OBJECT
public:
    static constexpr int kDialogId = 130;
    static constexpr int kLinkId = 1036;
    static constexpr int kProfileId = 1039;
    static constexpr int kReportId = 1043;
    static constexpr int kEmoticonId = 1013;
    static constexpr int kHistoryId = 1032;
    static constexpr int kBlockId = 1008;
    static constexpr int kInputId = 1005;
    static constexpr int kCloseId = 1007;
    static constexpr int kSendId = 1006;
    static constexpr int kCmdCopy = 32794;
    static constexpr int kCmdSelectAll = 32796;
    static constexpr int kCmdClear = 32798;
    static constexpr int kClearAbove = 5000;

    CMessageDlg(const ChatWindowInit& init, ChatWindowHooks hooks);
    ~CMessageDlg() override;

    // IChatWnd
    std::string PeerJid() const override { return peerJid_; }
    bool HasWindow() const override { return hasWindow_; }
    bool IsActive() const override { return hasWindow_ && isActiveWindow(); }
    void Show() override;
    void RestoreIfMinimised() override;
    void BringToForeground() override;
    void FlashOnce() override;
    void ShowReceivedMessage(std::int64_t time, const std::string& from, const std::string& body,
                             bool notice) override;
    void SetDescription(const std::string& description) override;
    void SetDisplayName(const std::string& displayName) override;
    void CloseSelf() override;

    // Return in the input: sends with EnterSend 1 and Ctrl up, or 0 and Ctrl down; the
    // other combination types a line break.
    bool OnEditEnter(CInputEdit* edit) override;
    void OnEmailSent(int code) override;

    // The send command; true when something was sent.
    bool SendChatText();
    void ShowSentMessage(const std::string& text);
    // The one-second step: with RecvShow 0, the peer's oldest unread message is shown.
    void OnTimer();
    void Block();
    void ToggleHistory();
    void OpenEmoticons();
    void RunViewCommand(int command);

    bool Initialised() const { return initialised_; }
    bool TimerRunning() const { return timer_.isActive(); }
    std::string DisplayName() const { return displayName_; }
    CHtmlCtrlEx* View() const { return view_; }
    QPlainTextEdit* Input() const { return input_; }
    CHisMsgDlg* History() const { return history_; }
    CEmoticonDlg* Emoticons() const { return emoticons_; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void done(int result) override;

private:
    void MakeControls();
    void Initialise();
    void ShowFirstLine();
    void RefreshLink();
    void Retitle();
    ChatPeerState PeerState() const;
    MyProfile Own() const;
    void AppendNote(ChatNote note);
    void AppendMessage(const std::string& header, bool sent, const std::string& bodyHtml);
    void OnEmoticonChosen(int index);
    void CloseEmoticons();
    void CloseHistory();
    void ShowViewMenu(QPoint viewPoint);
    void DestroyWindow();

    ChatWindowHooks hooks_;
    std::string peerUid_;
    std::string peerJid_;
    std::string displayName_;
    std::string description_;
    int sex_;
    int presence_;
    bool allowed_;
    std::string verificationPrompt_;
    bool received_ = false;
    bool initialised_ = false;
    bool hasWindow_ = true;

    CHtmlCtrlEx* view_ = nullptr;
    QPlainTextEdit* input_ = nullptr;
    QLabel* link_ = nullptr;
    QPushButton* emoticonButton_ = nullptr;
    QPushButton* historyButton_ = nullptr;
    QPushButton* blockButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* sendButton_ = nullptr;
    QPointer<CHisMsgDlg> history_;
    QPointer<CEmoticonDlg> emoticons_;
    QTimer timer_;
    std::shared_ptr<ObserverSink<ISendEmailObserver>> sendSink_;
};
