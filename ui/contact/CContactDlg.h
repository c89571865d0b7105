#pragma once
// The logged-in panel's window: the member's own avatar, profile line and mood text; four
// pages (online search, recent chats, shopping cart, news feed); tool buttons that open the
// member's pages of the site and the site's counters. What it does lives in the contact
// panel's controllers, made beside it and attached to it; the panel draws, keeps the
// widgets, hands the member's commands to the controllers and shows what they tell it
// (IContactPanelView), on the GUI thread.
#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "controllers/windows/IContactPanelView.h"
#include "ui/contact/IContactPanel.h"
#include "ui/controls/ModalRunner.h"

class AppSettings;
class ContactPanelController;
class IAvatarPictures;
class CContactTreeCtrl;
class CLastChatTreeCtrl;
class CMemberTreeCtrl;
class CMessageBoxDlg;
class MoodEditor;
class PanelToolRow;
class QLabel;
class QMenu;
class QPushButton;
class QTabBar;
class QTimer;
class QTreeWidgetItem;
class INewsFeedView;

// What the panel is given: the settings, the message box and the avatars the program
// made, and the Qt seams tests replace.
struct ContactPanelHooks {
    const AppSettings* settings = nullptr;
    // The box of waiting messages; outlives the panel. None in tests that need no box.
    CMessageBoxDlg* messageBox = nullptr;
    const IAvatarPictures* pictures = nullptr;
    ModalRunner runModal = RunModal;
    // The search-condition dialog; true when it stored a changed condition.
    std::function<bool(QWidget* parent)> editSearchCondition;
    // false: timer 101 does not run; tests call OnRefreshTimer.
    bool runTimers = true;
    // Where the news feed's plugin is looked for (ending with "/"): the program folder.
    std::string pluginFolder;
};

class CContactDlg : public QWidget, public IContactPanel, public IContactPanelView {
    Q_OBJECT
public:
    CContactDlg(QWidget* parent, ContactPanelHooks hooks);
    ~CContactDlg() override;
    // The controllers made over this panel; they outlive what the member does in it.
    void Attach(ContactPanelController& controller) { controller_ = &controller; }

    // IContactPanel
    QWidget* Widget() override { return this; }
    void OnLoginReady() override;
    void OnLoginLost() override;
    void ResetToLoggedOut() override;
    void ReshowSelectedPage() override;
    void OnOwnProfile(const std::string& nickname) override;
    bool MessageBoxVisible() const override;
    void OpenMessageBox() override;

    // IContactPanelView
    void RunLater(std::uint32_t ms, std::function<void()> work) override;
    void AddMemberRow(MemberList list, const std::string& jid,
                      const std::string& groupLabel) override;
    void AddRecentRow(const std::string& jid, bool first) override;
    void AddRecentRow(const SiteUser& user) override;
    void TouchRecentRow(const std::string& jid, std::int64_t time) override;
    void RemoveRecentRow(const std::string& jid) override;
    void ClearRows(MemberList list) override;
    void DescribeMember(const SiteUser& user) override;
    void ShowOnline(const std::string& jid) override;
    void ShowAllOffline() override;
    void ShowRemark(const std::string& jid, const std::string& remark) override;
    void RepaintMember(const std::string& jid) override;
    void ShowSearchPage(int page) override;
    void EnablePaging(bool enable) override;
    void ShowCartCount(std::size_t count) override;
    void ShowCounters(const std::string& mail, const std::string& visitors,
                      const std::string& tasks) override;
    std::string MoodEditorText() const override;
    bool MoodEditorFocused() const override;
    void ShowMoodText(const std::string& text) override;
    void ShowProfileLine(const std::string& line) override;
    void ShowOwnAvatarFile(const std::string& file) override;
    void ShowOwnAvatar(int colourIndex) override;
    std::optional<std::string> AskRemark(const std::string& currentText) override;
    bool ConfirmRemoveRecent(const std::string& name) override;

    // Timer 101: the 30-second refresh and the mood commit.
    void OnRefreshTimer();
    // A menu command of 217 or 218 on the selected row of the tree that opened it.
    void OnMenuCommand(int id);
    // The tab page shown.
    void ShowPage(int index);

    CMessageBoxDlg* MessageBox() const { return messageBox_; }
    CContactTreeCtrl* OnlineTree() const { return onlineTree_; }
    CLastChatTreeCtrl* RecentTree() const { return recentTree_; }
    CContactTreeCtrl* CartTree() const { return cartTree_; }
    // The news feed's web view, or a note in its place when its plugin does not load.
    QWidget* NewsFeed() const { return newsFeedWidget_; }
    QMenu* ContextMenu() const { return contextMenu_; }
    const QImage& OwnAvatar() const { return ownAvatar_; }
    int Page() const;
    bool LoggedIn() const;

signals:
    // A command of menu 132; the main window carries it out.
    void command(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateTabs();
    void LayoutControls(int cx, int cy);
    CMemberTreeCtrl* Tree(MemberList list) const;
    std::array<CMemberTreeCtrl*, 3> Trees() const;

    void OpenChat(MemberList list, QTreeWidgetItem* item);
    bool ShowContextMenu(MemberList list, const QPoint& pos);
    void ShowNewsFeed();
    void LoadOwnAvatar(const QImage& picture);
    bool IsDescendant(QObject* object) const;

    ContactPanelHooks hooks_;

    QLabel* profileLine_ = nullptr;
    MoodEditor* mood_ = nullptr;
    QTabBar* tabs_ = nullptr;
    CContactTreeCtrl* onlineTree_ = nullptr;
    CLastChatTreeCtrl* recentTree_ = nullptr;
    CContactTreeCtrl* cartTree_ = nullptr;
    INewsFeedView* newsFeed_ = nullptr;
    QWidget* newsFeedWidget_ = nullptr;
    QPushButton* pagingButtons_[5] = {};
    PanelToolRow* toolRow_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    CMessageBoxDlg* messageBox_ = nullptr;

    QImage ownAvatar_;
    bool alive_ = false;
    MemberList menuSource_ = MemberList::Online;
    int searchPage_ = 1;
    bool newsFeedWanted_ = false;
    ContactPanelController* controller_ = nullptr;
};
