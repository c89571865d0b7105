#pragma once
// The box of chat messages that arrived while windows were not to pop up: one line per
// sender and a count of every waiting message. Taking a line hands that sender's
// messages back to the message processor, which shows them in their chat windows.
// A message leaves the box only once the processor has taken it, so nothing parked here
// is lost while no processor runs (after a logout); messages of another member's login
// are dropped when a different member logs in (they are in that member's history).
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "controllers/QueuedMessage.h"
#include "controllers/windows/IMessageBoxWnd.h"

class CMsgBoxListBox;

struct MessageBoxHooks {
    // The name shown for a sender; empty when the client knows none.
    std::function<std::string(const std::string& jid)> nameOf;
    // Hands a message to the message processor; false when it does not run.
    std::function<bool(const QueuedMessage&)> deliver;
    // The pause between two senders of "全部提取".
    int takeAllIntervalMs = 100;
};

class CMessageBoxDlg : public QDialog, public IMessageBoxWnd {
    Q_OBJECT
public:
    static constexpr int kDialogId = 266;
    static constexpr int kListId = 1087;
    static constexpr int kTakeAllId = 1039;
    static constexpr int kCountId = 1064;

    explicit CMessageBoxDlg(MessageBoxHooks hooks, QWidget* parent = nullptr);

    // Parks a message; 1.
    int AddMessage(const QueuedMessage& message);
    // IMessageBoxWnd: the message pipeline parks a message here (GUI thread).
    int ForwardToMessageBox(const QueuedMessage& message) override { return AddMessage(message); }
    // Hands the line's messages over and removes the line; false when the processor did
    // not take them (they stay).
    bool TakeSenderMessages(int index);
    // The "全部提取" button: one line every takeAllIntervalMs, then hidden.
    void TakeAll();
    // Logout: the box hides; its messages wait for the member's next login.
    void OnLoggedOut();
    // A login: messages of another member are dropped.
    void OnLoggedIn(const std::string& memberId);
    // The tray: shown, restored and brought forward.
    void ShowFromTray();

    size_t StoredCount() const { return stored_.size(); }
    // The messages of one sender waiting here.
    int CountFrom(const std::string& jid) const;
    CMsgBoxListBox* List() const { return list_; }

signals:
    // The number of a sender's messages waiting here changed (0: none any more).
    void unreadChanged(const std::string& jid, int count);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnLineActivated();
    void TakeNextLine();
    void UpdateCount();
    void RebuildLines();
    void AddLineFor(const QueuedMessage& message);
    void AnnounceCount(const std::string& jid);

    MessageBoxHooks hooks_;
    CMsgBoxListBox* list_ = nullptr;
    QPushButton* takeAll_ = nullptr;
    QLabel* count_ = nullptr;
    QTimer takeAllTimer_;
    std::vector<QueuedMessage> stored_;
    std::string owner_;
};
