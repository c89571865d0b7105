#pragma once
// The logged-in panel's window: the member's own avatar, profile line and mood text; four
// pages (online search, recent chats, shopping cart, news feed); tool buttons that open the
// member's pages of the site and the site's counters. What it does lives in its
// ContactPanelController; the panel draws, keeps the widgets and shows what the controller
// tells it (IContactPanelView), on the GUI thread.
#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "controllers/ContactPanelController.h"
#include "controllers/windows/IContactPanelView.h"
#include "ui/contact/IContactPanel.h"
#include "ui/controls/IEditParentWnd.h"
#include "ui/controls/ModalRunner.h"

class IAvatarPictures;
class CContactTreeCtrl;
class CLastChatTreeCtrl;
class CMemberTreeCtrl;
class CMessageBoxDlg;
class IMainWnd;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabBar;
class QTimer;
class QTreeWidgetItem;
class INewsFeedView;

// What the panel is given: its controller's context (the panel fills in the main window),
// the message box and the avatar pictures the program made, and the Qt seams tests replace.
struct ContactPanelHooks {
    ContactPanelContext context;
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

class CContactDlg : public QWidget,
                    public IContactPanel,
                    public IContactPanelView,
                    public IEditParentWnd {
    Q_OBJECT
public:
    CContactDlg(QWidget* parent, IMainWnd* mainWnd, ContactPanelHooks hooks);
    ~CContactDlg() override;

    // IContactPanel
    QWidget* Widget() override { return this; }
    void OnLoginReady() override;
    void OnLoginLost() override;
    void ResetToLoggedOut() override;
    void ReshowSelectedPage() override;
    void OnOwnProfile(const std::string& nickname) override { controller_.OnOwnProfile(nickname); }
    bool MessageBoxVisible() const override;
    void OpenMessageBox() override;

    // IContactPanelView
    void RunOnGuiThread(std::function<void()> work) override;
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
    void OnRefreshTimer() { controller_.OnRefreshTimer(); }
    // A menu command of 217 or 218 on the selected row of the tree that opened it.
    void OnMenuCommand(int id);
    // The tab page shown.
    void ShowPage(int index);

    ContactPanelController& Controller() { return controller_; }
    CMessageBoxDlg* MessageBox() const { return messageBox_; }
    CContactTreeCtrl* OnlineTree() const { return onlineTree_; }
    CLastChatTreeCtrl* RecentTree() const { return recentTree_; }
    CContactTreeCtrl* CartTree() const { return cartTree_; }
    // The news feed's web view, or a note in its place when its plugin does not load.
    QWidget* NewsFeed() const { return newsFeedWidget_; }
    QMenu* ContextMenu() const { return contextMenu_; }
    int Page() const { return controller_.Page(); }
    bool LoggedIn() const { return controller_.LoggedIn(); }
    MyProfile Profile() const { return controller_.Profile(); }
    const QImage& OwnAvatar() const { return ownAvatar_; }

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
    void CreateToolRow();
    QPushButton* MakeButton(int id, const char* text, const char* tip);
    void LayoutControls(int cx, int cy);
    CMemberTreeCtrl* Tree(MemberList list) const;
    std::array<CMemberTreeCtrl*, 3> Trees() const;

    void OpenChat(MemberList list, QTreeWidgetItem* item);
    bool ShowContextMenu(MemberList list, const QPoint& pos);
    void ShowNewsFeed();
    // Return in the mood editor ends editing and sends the text.
    bool OnEditEnter(CInputEdit* edit) override;
    void StartMoodEdit();
    void LeaveMoodEdit();
    void LoadOwnAvatar(const QImage& picture);
    bool IsDescendant(QObject* object) const;

    ContactPanelHooks hooks_;

    QLabel* profileLine_ = nullptr;
    QLineEdit* moodEdit_ = nullptr;
    QLabel* moodText_ = nullptr;
    QTabBar* tabs_ = nullptr;
    CContactTreeCtrl* onlineTree_ = nullptr;
    CLastChatTreeCtrl* recentTree_ = nullptr;
    CContactTreeCtrl* cartTree_ = nullptr;
    INewsFeedView* newsFeed_ = nullptr;
    QWidget* newsFeedWidget_ = nullptr;
    QPushButton* pagingButtons_[5] = {};
    QPushButton* toolButtons_[6] = {};
    QLabel* counters_[4] = {};
    QMenu* settingsMenu_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    CMessageBoxDlg* messageBox_ = nullptr;

    QImage ownAvatar_;
    bool alive_ = false;
    MemberList menuSource_ = MemberList::Online;
    int searchPage_ = 1;
    bool newsFeedWanted_ = false;
    // Declared last: it goes first, so its sinks are cancelled while the widgets live.
    ContactPanelController controller_;
};
