// One conversation's controller against a recording window and recorded site calls, over a
// real message store: what the member's send, block, history and close requests do, and
// what the window is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/Jid.h"
#include "common/TextConv.h"
#include "controllers/ChatController.h"
#include "controllers/ChatDrafts.h"
#include "controllers/HistoryController.h"
#include "controllers/UnreadQueue.h"
#include "settings/AppSettings.h"
#include "store/UserStore.h"
#include "tests/support/FaultyDisk.h"
#include "tests/support/TempFolder.h"
#include "web/CBlockUsersManage.h"
#include "web/RestCodes.h"

namespace {

const std::string kPeer = MakeJid("20002");

// Every call the controller makes on its window, as a line.
class RecordingChatView : public IChatView {
public:
    explicit RecordingChatView(std::vector<std::string>& log) : log_(log) {}

    bool HasWindow() const override { return hasWindow; }
    bool IsActive() const override { return false; }
    void RestoreIfMinimised() override { log_.push_back("restore"); }
    void BringToForeground() override { log_.push_back("front"); }
    void FlashOnce() override { log_.push_back("flash"); }
    void ShowTitle(const std::string& title) override { log_.push_back("title " + title); }
    void ShowLink(const std::string& text) override { log_.push_back("link " + text); }
    void PostRedLine(const std::string& html) override { log_.push_back("posted red " + html); }
    void RenameInHeaders(const std::string& shown, const std::string& name) override {
        log_.push_back("rename " + shown + " " + name);
    }
    void StartConversation() override { log_.push_back("start"); }
    void AppendHtml(const std::string& html) override { log_.push_back("html " + html); }
    void AppendRedLine(const std::string& html) override { log_.push_back("red " + html); }
    void AppendMessage(const std::string&, bool sent, const std::string& body) override {
        log_.push_back((sent ? "sent " : "received ") + body);
    }
    void AppendRecent(const std::string& header, const std::string& body) override {
        log_.push_back("recent " + header.substr(0, header.find(' ')) + " " + body);
    }
    void EndRecent() override { log_.push_back("recent end"); }
    void SetInput(const std::string& text) override { log_.push_back("input " + text); }
    void ClearInput() override { log_.push_back("clear"); }
    void FocusInput() override {}
    bool Confirm(const std::string& text) override {
        log_.push_back("ask " + text);
        return confirm;
    }
    void Inform(const std::string& text) override { log_.push_back("tell " + text); }
    void ShowHistory(const std::string&, const std::string&,
                     std::unique_ptr<HistoryController> history) override {
        log_.push_back("history " + history->PeerUid());
    }
    void Dispose() override {
        log_.push_back("dispose");
        delete this;
    }

    bool hasWindow = true;
    bool confirm = true;

private:
    std::vector<std::string>& log_;
};

class ChatControllerTest : public testing::Test {
protected:
    ChatControllerTest() { store_.Open("10001"); }

    ChatContext Context() {
        ChatContext context;
        context.settings = &settings_;
        context.blockList = &blockList_;
        context.queue = &queue_;
        context.store = &store_;
        context.drafts = &drafts_;
        context.chatActivity = [this](const std::string& jid) { activity_.push_back(jid); };
        context.ownProfile = [] {
            MyProfile own;
            own.name = "me";
            own.sex = 0;
            return own;
        };
        context.sendEmail = [this](const std::string& uid, const std::string& text,
                                   ObserverSinkPtr<ISendEmailObserver> sink) {
            site_.push_back("send " + uid + " " + text);
            sinks_.push_back(std::move(sink));
        };
        context.makeRead = [this](const std::string& uid) { site_.push_back("read " + uid); };
        context.setBlack = [this](const std::string& uid) { site_.push_back("black " + uid); };
        context.now = [] { return std::int64_t{1'790'000'000}; };
        return context;
    }

    // A conversation with a man (sex 1) who is online, its window recording.
    std::unique_ptr<ChatController> Open(bool allowed = true) {
        auto chat = std::make_unique<ChatController>(
            ChatWindowInit{kPeer, "Li(24)", "", 1, 1, allowed}, Context());
        auto view = std::make_unique<RecordingChatView>(log_);
        view_ = view.get();
        chat->Open(std::move(view));
        return chat;
    }

    std::vector<std::string> Stored() {
        std::vector<std::string> lines;
        for (const HistoryRecord& row : store_.Message().LoadPage("20002", 100, 1)) {
            lines.push_back((row.IsSendto ? "> " : "< ") + row.body);
        }
        return lines;
    }

    TempFolder folder_;
    AppSettings settings_;
    CBlockUsersManage blockList_;
    UnreadQueue queue_;
    UserStore store_{folder_.Path()};
    ChatDrafts drafts_;
    std::vector<std::string> log_, site_, activity_;
    std::vector<ObserverSinkPtr<ISendEmailObserver>> sinks_;
    RecordingChatView* view_ = nullptr;
};

TEST_F(ChatControllerTest, OpeningShowsTitleLinkAndOnceSettledTheFirstLine) {
    auto chat = Open();
    EXPECT_EQ(log_,
              (std::vector<std::string>{"link Li(24)", "title Li(20002)", "input ", "start"}));
    chat->Settled();
    ASSERT_EQ(log_.size(), 5u);
    EXPECT_EQ(log_[4].substr(0, 5), "html ");
    chat->Settled();
    EXPECT_EQ(log_.size(), 5u);
}

TEST_F(ChatControllerTest, ASentMessageGoesToTheSiteTheWindowTheHistoryAndTheRecentChats) {
    auto chat = Open();
    chat->Settled();
    log_.clear();
    EXPECT_TRUE(chat->Send("hello  "));
    EXPECT_EQ(site_, std::vector<std::string>{"send 20002 hello"});
    EXPECT_EQ(log_, (std::vector<std::string>{"sent hello<br/>", "clear"}));
    EXPECT_EQ(Stored(), std::vector<std::string>{"> hello"});
    EXPECT_EQ(activity_, std::vector<std::string>{kPeer});

    // Only spaces and line breaks: nothing goes anywhere, and the input is emptied so that
    // they do not begin the next message.
    log_.clear();
    EXPECT_FALSE(chat->Send("  \n "));
    EXPECT_EQ(site_.size(), 1u);
    EXPECT_EQ(log_, std::vector<std::string>{"clear"});

    // The site refuses: the window gets the failure line from the worker thread's answer.
    ASSERT_EQ(sinks_.size(), 1u);
    sinks_[0]->Deliver([](ISendEmailObserver& o) { o.OnEmailSent(kRestEmptyAnswer); });
    EXPECT_EQ(log_.back().substr(0, 11), "posted red ");
}

// The disk is full when the member sends: the message is kept, and in the history once
// there is room again.
TEST_F(ChatControllerTest, AMessageSentOnAFullDiskIsStoredOnceThereIsRoom) {
    FaultyDisk disk;
    store_.Open("10001");  // on the faulty disk from now on
    auto chat = Open();
    disk.Fail(folder_.Path(), DiskFault::Full);
    EXPECT_TRUE(chat->Send("written later"));
    EXPECT_EQ(store_.Notes().Kept("10001"), 1u);
    disk.Heal();
    EXPECT_TRUE(store_.Notes().Flush());
    EXPECT_EQ(Stored(), std::vector<std::string>{"> written later"});
}

TEST_F(ChatControllerTest, ARefusedSendShowsWhyAndSendsNothing) {
    auto chat = Open(false);  // the member must verify first
    chat->Settled();
    log_.clear();
    EXPECT_FALSE(chat->Send("hello"));
    EXPECT_TRUE(site_.empty());
    EXPECT_TRUE(Stored().empty());
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("html "), std::string::npos);

    blockList_.AddBlocked(kPeer);
    auto blocked = Open();
    log_.clear();  // a blocked peer's window shows its red line at once
    EXPECT_FALSE(blocked->Send("hello"));
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].substr(0, 4), "red ");
}

TEST_F(ChatControllerTest, BlockingAsksThenBlocksOnceAndTellsTheSite) {
    auto chat = Open();
    view_->confirm = false;
    chat->Block();
    EXPECT_FALSE(blockList_.IsBlocked(kPeer));
    view_->confirm = true;
    chat->Block();
    EXPECT_TRUE(blockList_.IsBlocked(kPeer));
    EXPECT_EQ(site_, std::vector<std::string>{"black 20002"});
    log_.clear();
    chat->Block();  // already blocked: only told so
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].substr(0, 5), "tell ");
    EXPECT_EQ(site_.size(), 1u);
}

TEST_F(ChatControllerTest, ClosingMarksTheMailReadOnceAndOnlyAfterMailArrived) {
    auto quiet = Open();
    quiet->Closed("");
    EXPECT_TRUE(site_.empty());

    auto chat = Open();
    chat->ShowReceivedMessage(1'790'000'000, kPeer, "hi <b>there</b>", false);
    EXPECT_EQ(log_.back().substr(0, 9), "received ");
    view_->hasWindow = false;
    chat->Closed("");
    EXPECT_EQ(site_, std::vector<std::string>{"read 20002"});
    chat.release()->CloseSelf();  // the window goes with it; no second read mark
    EXPECT_EQ(site_.size(), 1u);
    EXPECT_EQ(log_.back(), "dispose");
}

TEST_F(ChatControllerTest, EachKindOfAttentionEndsWithTheWindowInFront) {
    const std::pair<Attention, std::vector<std::string>> cases[] = {
        {Attention::ToFront, {"front"}},
        {Attention::Restore, {"restore", "front"}},
        {Attention::Flash, {"flash", "front"}},
    };
    auto chat = Open();
    for (const auto& [attention, shown] : cases) {
        log_.clear();
        chat->Present(attention);
        EXPECT_EQ(log_, shown) << static_cast<int>(attention);
    }
}

TEST_F(ChatControllerTest, HistoryAndNamesReachTheWindow) {
    auto chat = Open();
    chat->OpenHistory();
    EXPECT_EQ(log_.back(), "history 20002");
    chat->SetDescription("Wang(30)");
    EXPECT_EQ(log_.back(), "link Wang(30)");
    EXPECT_EQ(chat->DisplayName(), "Wang");
    chat->SetDisplayName("W");
    EXPECT_EQ(log_.back(), "title W(20002)");
}

// The newest stored messages come greyed above the conversation, without the mail that is
// about to be shown anyway: what waits in the queue and the message the window opens for.
TEST_F(ChatControllerTest, AWindowOpensWithTheLastTenStoredMessagesButNotTheMailToCome) {
    for (int i = 1; i <= 12; ++i) {
        ASSERT_TRUE(store_.Message().AddSent({1000 + i, "20002", "s" + std::to_string(i)}));
    }
    ASSERT_TRUE(store_.Message().AddReceived({501, 1100, "20002", "older"}));
    ASSERT_TRUE(store_.Message().AddReceived({502, 2000, "20002", "waiting"}));
    queue_.PushMessage(kPeer, "waiting", 2000, 4096);
    ASSERT_TRUE(store_.Message().AddReceived({503, 2001, "20002", "arriving"}));
    auto chat = Open();
    log_.clear();
    chat->ShowReceivedMessage(2001, kPeer, "arriving", false);
    chat->Settled();

    std::vector<std::string> expected;
    for (int i = 4; i <= 12; ++i) {
        expected.push_back("recent me s" + std::to_string(i) + "<br/>");
    }
    expected.push_back("recent Li older<br/>");
    expected.push_back("recent end");
    ASSERT_GE(log_.size(), expected.size() + 2);
    EXPECT_EQ(std::vector<std::string>(log_.begin(), log_.begin() + expected.size()), expected);
    EXPECT_EQ(log_[expected.size()].substr(0, 5), "html ");
    EXPECT_EQ(log_.back(), "received arriving<br/>");
}

TEST_F(ChatControllerTest, UnsentTextComesBackInTheNextWindowWithThePeerOnce) {
    auto first = Open();
    first->Closed("half a thought");
    auto second = Open();
    EXPECT_NE(std::find(log_.begin(), log_.end(), "input half a thought"), log_.end());
    second->Closed("");
    log_.clear();
    auto third = Open();
    EXPECT_EQ(log_[2], "input ");
}

// The input holds no more than a message can; neither does the draft it leaves.
TEST_F(ChatControllerTest, ADraftIsKeptAsFarAsAMessageHoldsIt) {
    std::string chinese;
    for (int i = 0; i < 600; ++i) {
        chinese += Utf8ToAnsi("你");
    }
    const std::pair<std::string, std::string> cases[] = {
        {std::string(1'000'000, 'a'), std::string(1023, 'a')},
        {chinese, chinese.substr(0, 1022)},
        {std::string(1022, 'a') + "\nb", std::string(1022, 'a')},
        {std::string(1021, 'a') + "\nb", std::string(1021, 'a') + "\n"},
    };
    for (const auto& [typed, kept] : cases) {
        auto first = Open();
        first->Closed(typed);
        log_.clear();
        auto second = Open();
        ASSERT_GE(log_.size(), 3u);
        EXPECT_EQ(log_[2], "input " + kept) << typed.size();
        second->Closed("");
    }
}

}  // namespace
