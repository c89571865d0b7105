#pragma once
// The logged-in panel: the member's own avatar, profile line and mood text; four pages
// (online search, recent chats, shopping cart, news feed); tool buttons that open the
// member's pages of the site and the site's counters. It starts the site requests that
// fill its lists; their observers run on worker threads and hand their work to the GUI
// thread, where every list change happens. Results of an earlier login are dropped.
#include <QImage>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controllers/QueuedMessage.h"
#include "store/IContactWnd.h"
#include "ui/IContactPanel.h"
#include "ui/ModalRunner.h"
#include "web/IAvatarWnd.h"
#include "web/ICountersObserver.h"
#include "web/MyProfile.h"
#include "web/ObserverSink.h"
#include "web/RestCalls.h"
#include "web/RetryBackoff.h"

class AppSettings;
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
class UserStore;

// What the panel reaches outside itself; Process() gives the program's parts, tests
// replace the clocks, the browser, the session and the pipeline.
struct ContactPanelHooks {
    AppSettings* settings = nullptr;
    UserStore* store = nullptr;
    // Milliseconds of a monotonic clock; seconds since 1970.
    std::function<std::uint64_t()> tick;
    std::function<std::int64_t()> now;
    ModalRunner runModal = RunModal;
    // Opens a page in the system's browser.
    std::function<void(const std::string& url)> openUrl;
    // The presence "chat" with an empty status on the session.
    std::function<void()> sendPresence;
    std::function<void(ObserverSinkPtr<ICountersObserver>)> startCounters;
    // The message pipeline: start and end of its loops, and its posts.
    std::function<void()> pipelineLogin;
    std::function<void()> pipelineLogout;
    std::function<bool(const std::string& jid, bool allowed)> focusChat;
    std::function<void(const std::string& memberId)> openChat;
    std::function<bool(const QueuedMessage&)> showMessage;
    // The search-condition dialog; true when it stored a changed condition.
    std::function<bool(QWidget* parent)> editSearchCondition;
    // false: timer 101 does not run; tests call OnRefreshTimer.
    bool runTimers = true;
    // Where the news feed's plugin is looked for (ending with "/"): the program folder.
    std::string pluginFolder;

    static ContactPanelHooks Process();
};

class CContactDlg : public QWidget,
                    public IContactPanel,
                    public IContactWnd,
                    public IAvatarWnd,
                    public IChatListObserver,
                    public IUserInfoObserver,
                    public IUserPresenceObserver,
                    public IMyProfileObserver,
                    public ISearchUsersObserver,
                    public IGetCollectionListObserver,
                    public ISendBlogObserver,
                    public ICountersObserver {
    Q_OBJECT
public:
    static constexpr const char* kMoodPlaceholder = "编辑我的心情";  // UTF-8

    CContactDlg(QWidget* parent, IMainWnd* mainWnd, ContactPanelHooks hooks);
    ~CContactDlg() override;

    // IContactPanel
    QWidget* Widget() override { return this; }
    void OnLoginReady() override;
    void OnLoginLost() override;
    void ResetToLoggedOut() override;
    void ReshowSelectedPage() override;
    void OnOwnProfile(const std::string& nickname) override;
    void OnAliasChanged(const std::string& userId, const std::string& remark) override {
        ApplyAlias(userId, remark);
    }
    void OnChatActivity(const std::string& peerJid) override;
    bool MessageBoxVisible() const override;
    void OpenMessageBox() override;
    int ForwardToMessageBox(int64_t time, int type, const std::string& senderJid,
                            const std::string& body) override;

    // IContactWnd: a stored or new remark.
    void ApplyAlias(const std::string& uid, const std::string& truename) override;
    // IAvatarWnd and the site observers: called on worker threads.
    void OnAvatarReady(const std::string& jid, int colourIndex) override;
    void OnChatListItem(const SiteUser* user) override;
    void OnChatListFinished(int code) override;
    void OnUserInfo(int code, const SiteUser* user) override;
    void OnPresenceCheckBegin() override;
    void OnUserOnline(const std::string& uid) override;
    void OnPresenceCheckFinished(int) override {}
    void OnMyProfile(int code, const MyProfile* profile) override;
    void OnSearchUser(const std::string& uid) override;
    void OnSearchFinished(int code) override;
    void OnCollectionItem(const std::string& uid) override;
    void OnCollectionFinished(int code) override;
    void OnBlogSent(int code) override;
    void OnCountersChanged() override;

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
    int Page() const { return page_; }
    bool LoggedIn() const { return loggedIn_; }
    MyProfile Profile() const { return profile_; }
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
    enum class MenuSource { Online = 0, Recent = 1, Cart = 2 };

    void CreateControls();
    void CreateTabs();
    void CreateToolRow();
    QPushButton* MakeButton(int id, const char* text, const char* tip);
    void LayoutControls(int cx, int cy);
    // Runs work on the GUI thread unless a later login or logout has begun by then.
    void OnGuiThread(std::function<void()> work);

    void AddMember(CContactTreeCtrl* tree, const std::string& uid, const std::string& label);
    void RegisterAndDescribe(const std::string& jid);
    // Asks for the member's user info together with the others asked for in the same
    // turn of the event loop (one request for a whole list instead of one per member).
    void RequestInfo(const std::string& uid);
    void FlushInfoRequests();
    void RunSearch();
    void Paging(int page);
    void EnablePaging(bool enable);
    void RetryLater(RetryBackoff& backoff, void (CContactDlg::*request)());
    void RequestChatList();
    void RequestProfile();
    void RequestCollection();
    void OnRosterEnd();

    void OpenChat(CMemberTreeCtrl* tree, QTreeWidgetItem* item);
    bool ShowContextMenu(CMemberTreeCtrl* tree, MenuSource source, const QPoint& pos);
    CMemberTreeCtrl* MenuTree() const;
    void ChangeRemark(const std::string& jid);
    void RemoveRecent(const std::string& jid);
    void OpenOwnProfile();
    void OpenPage(const std::string& url);
    void ShowNewsFeed();

    void StartMoodEdit();
    void LeaveMoodEdit();
    void MoodFinished();
    void CommitMood();
    void ShowMoodText(const std::string& ansi);
    void ShowCounters();
    void ServePendingOpenChat();
    void ResetProfile();
    void LoadOwnAvatar(const QImage& picture);
    bool IsDescendant(QObject* object) const;

    IMainWnd* mainWnd_;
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
    bool loggedIn_ = false;
    bool alive_ = false;
    bool listsLoaded_ = false;
    MenuSource menuSource_ = MenuSource::Online;
    int page_ = 1;
    bool clearBeforeResults_ = false;
    std::uint64_t lastRefresh_ = 0;
    bool moodPending_ = false;
    std::uint64_t moodFinished_ = 0;
    bool moodSending_ = false;
    std::uint64_t moodChanged_ = 0;
    std::string lastSentMood_;
    bool newsFeedWanted_ = false;
    std::optional<std::string> pendingOpenChat_;
    std::vector<std::string> infoQueue_;
    std::string ownJid_;
    MyProfile profile_;
    // Bumped at every login and logout; queued work of an older one is dropped.
    std::atomic<std::uint64_t> session_{0};

    RetryBackoff chatListRetry_;
    RetryBackoff profileRetry_;
    RetryBackoff searchRetry_;
    RetryBackoff collectionRetry_;

    ObserverSinkPtr<IAvatarWnd> avatarSink_;
    ObserverSinkPtr<IChatListObserver> chatListSink_;
    ObserverSinkPtr<IUserInfoObserver> userInfoSink_;
    ObserverSinkPtr<IUserPresenceObserver> presenceSink_;
    ObserverSinkPtr<IMyProfileObserver> profileSink_;
    ObserverSinkPtr<ISearchUsersObserver> searchSink_;
    ObserverSinkPtr<IGetCollectionListObserver> collectionSink_;
    ObserverSinkPtr<ISendBlogObserver> blogSink_;
    ObserverSinkPtr<ICountersObserver> countersSink_;
};
