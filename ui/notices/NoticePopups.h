#pragma once
// The site's notices and the chat alerts, shown the way the desktop allows (GUI thread):
// - through the desktop's notification service, when the member chose it and one is there;
//   a notice that the service refuses or does not answer in time comes back to be shown in
//   a pop-up where one can be placed, else through the caller's unshown;
// - else in pop-ups of our own (CBroadcastDlg) in the screen's corner, where the client
//   may place its windows (X11), the window that was active before keeping the keyboard;
// - else not at all: the notice waits in the message box (ShowNotice says false).
// At most three notices are up at once; the ones after them wait in the message box, summed
// up in one more pop-up or notification "还有 N 条消息提示" that opens it. Pop-ups still
// open when this goes are closed with it.
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controllers/windows/IChatAlert.h"
#include "controllers/windows/INoticePopupFactory.h"
#include "ui/notices/CBroadcastDlg.h"

class AppSettings;
class DesktopNotifications;

// The desktop beside our own pop-ups.
struct NoticeDesktop {
    // The desktop's notification service; none: pop-ups only.
    DesktopNotifications* notifications = nullptr;
    // SysNotify and ChatNotify; none: notices in pop-ups, no chat alerts.
    const AppSettings* settings = nullptr;
    // false on Wayland, where a pop-up of ours cannot be put in the corner.
    bool placesWindows = true;
    std::function<void()> openMessageBox;
    std::function<void(const std::string& memberId)> openChat;
};

class NoticePopups : public INoticePopupFactory, public IChatAlert {
public:
    static constexpr int kMaxNotices = 3;

    explicit NoticePopups(NoticePopupHooks hooks = NoticePopupHooks::Process(),
                          NoticeDesktop desktop = {});
    ~NoticePopups() override;
    NoticePopups(const NoticePopups&) = delete;
    NoticePopups& operator=(const NoticePopups&) = delete;

    bool ShowNotice(const std::string& html, std::function<void()> unshown) override;
    void AlertChat(const std::string& peerJid, const std::string& name,
                   const std::string& text) override;

    // The notice pop-ups that are open, oldest first (not the summary).
    std::vector<CBroadcastDlg*> Open() const;
    // The summary pop-up, when one is open.
    CBroadcastDlg* Summary() const { return summary_.data(); }
    // Notices waiting in the message box since the summary was last dismissed.
    int Waiting() const { return waiting_; }

private:
    bool ByDesktop() const;
    int NoticesUp();
    bool ShowInPopup(const std::string& html);
    bool ShowByDesktop(const std::string& html, std::function<void()> unshown);
    // The desktop's service did not take the notice after all.
    void ShowUntaken(const std::string& html, const std::function<void()>& unshown);
    void Summarise();
    void SummaryClosed(bool shown);
    void SummariseInPopup(const QString& text);
    // Our own pop-up, made and shown without taking the keyboard.
    CBroadcastDlg* MakePopup(const NoticePopupHooks& hooks);
    std::function<void(bool)> WhileAlive(std::function<void(bool)> call) const;

    NoticePopupHooks hooks_;
    NoticeDesktop desktop_;
    std::vector<QPointer<CBroadcastDlg>> popups_;
    QPointer<CBroadcastDlg> summary_;
    // Notifications of ours that the desktop's service shows now.
    int desktopNotices_ = 0;
    int waiting_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Whether notices go to the desktop's notification service: the member's choice, or where
// nothing was chosen, wherever our own pop-ups cannot be placed.
bool NoticesBySystem(const AppSettings& settings, bool placesWindows);
