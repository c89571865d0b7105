#pragma once
// The window of one conversation: the messages exchanged since it opened, the input, and
// the tools (profile and report pages, blocking, emoticons, the stored history). It shows
// what its conversation's controller gives it and hands the member's requests back.
//
// Closing the window (close box, "关闭", Esc) runs the destroy step and hides it; the
// object stays with its controller, which makes a new window the next time (HasWindow
// false). Dispose destroys the window and frees the object once its events are done.
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>

#include "controllers/windows/IChatRequests.h"
#include "controllers/windows/IChatView.h"
#include "ui/chat/CEmoticonDlg.h"
#include "ui/chat/CHisMsgDlg.h"
#include "ui/controls/CFixHtmlView.h"
#include "ui/controls/IEditParentWnd.h"
#include "ui/controls/ModalRunner.h"

class AppSettings;
class IAvatarPictures;
class CHtmlCtrlEx;
class CInputEdit;
class ChatInputEdit;
class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

// What a chat window works with besides its controller: the process's parts in the
// program, fakes in tests.
struct ChatViewHooks {
    const AppSettings* settings = nullptr;
    const IAvatarPictures* avatars = nullptr;
    ModalRunner runModal = RunModal;
    // Opens a context menu at a screen point; the chosen action or null.
    std::function<QAction*(QMenu& menu, QPoint screenPoint)> runMenu;
    std::function<QPoint()> cursorPos;
    HtmlViewHooks view = HtmlViewHooks::Process();
    // Off in tests, which call OnTimer themselves.
    bool runTimer = true;
};

class CMessageDlg : public QDialog, public IChatView, public IEditParentWnd {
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

    // peerJid names the window's avatar; requests outlives the window.
    CMessageDlg(const std::string& peerJid, IChatRequests& requests, ChatViewHooks hooks);
    ~CMessageDlg() override;

    // IChatView
    bool HasWindow() const override { return hasWindow_; }
    bool IsActive() const override { return hasWindow_ && isActiveWindow(); }
    void RestoreIfMinimised() override;
    void BringToForeground() override;
    void FlashOnce() override;
    void ShowTitle(const std::string& title) override;
    void ShowLink(const std::string& description) override;
    void PostRedLine(const std::string& html) override;
    void RenameInHeaders(const std::string& shown, const std::string& name) override;
    void StartConversation() override;
    void AppendHtml(const std::string& html) override;
    void AppendRedLine(const std::string& html) override;
    void AppendMessage(const std::string& header, bool sent, const std::string& bodyHtml) override;
    void AppendRecent(const std::string& header, const std::string& bodyHtml) override;
    void EndRecent() override;
    void SetInput(const std::string& text) override;
    void ClearInput() override;
    void FocusInput() override;
    bool Confirm(const std::string& text) override;
    void Inform(const std::string& text) override;
    void ShowHistory(const std::string& peerName, const std::string& ownName,
                     std::unique_ptr<HistoryController> history) override;
    void Dispose() override;

    // Return in the input: sends with EnterSend 1 and Ctrl up, or 0 and Ctrl down; the
    // other combination types a line break.
    bool OnEditEnter(CInputEdit* edit) override;

    // The send command; true when something was sent.
    bool SendChatText();
    // The one-second step.
    void OnTimer();
    void Block();
    void ToggleHistory();
    void OpenEmoticons();
    void RunViewCommand(int command);

    std::string PeerJid() const { return peerJid_; }
    bool Initialised() const { return initialised_; }
    bool TimerRunning() const { return timer_.isActive(); }
    CHtmlCtrlEx* View() const { return view_; }
    QPlainTextEdit* Input() const;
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
    void SetReadingOrder();
    void OnEmoticonChosen(int index);
    void CloseEmoticons();
    void CloseHistory();
    void ShowViewMenu(QPoint viewPoint);
    // The member closed it (the text left in the input) or the conversation ended.
    void DestroyWindow(const std::string& unsent);
    void OnWindowThread(std::function<void()> change);

    std::string peerJid_;
    IChatRequests* requests_;
    ChatViewHooks hooks_;
    bool initialised_ = false;
    bool hasWindow_ = true;

    CHtmlCtrlEx* view_ = nullptr;
    ChatInputEdit* input_ = nullptr;
    QLabel* link_ = nullptr;
    QPushButton* emoticonButton_ = nullptr;
    QPushButton* historyButton_ = nullptr;
    QPushButton* blockButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* sendButton_ = nullptr;
    QPointer<CHisMsgDlg> history_;
    QPointer<CEmoticonDlg> emoticons_;
    QTimer timer_;
};
