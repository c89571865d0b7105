#pragma once
// One open conversation: the chat rules, the site calls, the history, received mail,
// blocking and the read mark on close. Conversations holds it as the member's IChatWnd; its
// window is a view (IChatView) that shows what it is given and hands the member's requests
// back (IChatRequests). GUI thread, except SetDescription, SetDisplayName and the site's
// answer.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "controllers/ChatWindowRules.h"
#include "controllers/windows/IChatRequests.h"
#include "controllers/windows/IChatView.h"
#include "controllers/windows/IChatWnd.h"
#include "controllers/windows/IChatWndFactory.h"
#include "platform/Clock.h"
#include "web/ISendEmailObserver.h"
#include "web/MyProfile.h"
#include "web/ObserverSink.h"

class AppSettings;
class CBlockUsersManage;
class ChatDrafts;
class ContentFilter;
class IMainWnd;
class UnreadQueue;
class UserStore;

// What a conversation works with: the session's parts in the program, fakes in tests.
struct ChatContext {
    const AppSettings* settings = nullptr;
    CBlockUsersManage* blockList = nullptr;
    UnreadQueue* queue = nullptr;
    UserStore* store = nullptr;
    const ContentFilter* filter = nullptr;
    // Unsent text kept between windows of one login.
    ChatDrafts* drafts = nullptr;
    // The member closed the window (after the conversation has done its part).
    std::function<void()> windowClosed;
    // A sent message moves its peer up in the recent chats (any thread).
    std::function<void(const std::string& jid)> chatActivity;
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
    // Seconds since 1970: the time of sent messages.
    std::function<std::int64_t()> now = UnixSeconds;

    // The site's calls, pages and counters; the session's parts are the caller's.
    static ChatContext Site();
};

class ChatController : public IChatWnd, public IChatRequests, public ISendEmailObserver {
public:
    // The stored messages a window opens with.
    static constexpr int kRecentLines = 10;

    ChatController(const ChatWindowInit& init, ChatContext context);
    ~ChatController() override;
    ChatController(const ChatController&) = delete;
    ChatController& operator=(const ChatController&) = delete;

    // The window made for this conversation; it shows the title, the link and the first line.
    void Open(std::unique_ptr<IChatView> view);
    IChatView* View() const { return view_.get(); }

    // IChatWnd
    bool HasWindow() const override;
    bool IsActive() const override;
    void Present(Attention attention) override;
    void ShowReceivedMessage(std::int64_t time, const std::string& from, const std::string& body,
                             bool notice) override;
    void SetDescription(const std::string& description) override;
    void SetDisplayName(const std::string& displayName) override;
    void CloseSelf() override;

    // IChatRequests
    bool Send(const std::string& typed) override;
    void Block() override;
    void OpenProfile() override;
    void OpenReport() override;
    void OpenHistory() override;
    void Tick() override;
    void Settled() override;
    void Closed(const std::string& unsent) override;

    void OnEmailSent(int code) override;

    std::string DisplayName() const;

private:
    // The window's first lines, once: the recent history (without the mail still to be
    // shown, which the history already holds: what waits in the queue and the message
    // arriving at `arriving`), then the note the conversation starts with.
    void ShowOpening(std::int64_t arriving = -1);
    void ShowRecentLines(std::int64_t arriving);
    ChatPeerState PeerState() const;
    MyProfile Own() const;
    // The session's content filter; an empty one where the context has none.
    const ContentFilter& Filter() const;
    void ShowNote(ChatNote note);
    std::int64_t Now() const;
    std::string SentHeader(std::int64_t time) const;
    void ShowSentMessage(const std::string& text, std::int64_t time);
    void OpenPage(const std::function<std::string(const std::string&)>& url);
    void Retitle();
    void RenameAddressHeaders(const std::string& before);

    ChatContext context_;
    std::string peerUid_;
    std::string peerJid_;
    int sex_;
    int presence_;
    bool allowed_;
    std::string verificationPrompt_;
    bool received_ = false;
    bool openingShown_ = false;
    mutable std::mutex namesMutex_;  // the names change on the contact list's threads
    std::string displayName_;
    std::string description_;
    std::unique_ptr<IChatView> view_;
    std::shared_ptr<ObserverSink<ISendEmailObserver>> sendSink_;
};
