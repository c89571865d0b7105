// The conversations of a login over stand-in windows, with the processing loop that decides
// when they open: delivery and parking, one conversation per member, and their ends (the
// member closing one, the contact list cleared, a reconnect, the logout).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Jid.h"
#include "controllers/tests/PipelineHarness.h"

namespace {

const std::string kSender = MakeJid("300");

class ConversationsTest : public testing::Test {
protected:
    void LogIn() {
        h.pipeline->Login();
        ASSERT_TRUE(h.WaitForFetches(1));
        h.Pump();
    }

    PipelineHarness h;
};

TEST_F(ConversationsTest, AMessageGoesToItsSendersConversationOrWaitsInTheMessageBox) {
    struct Case {
        const char* what;
        bool contact = false;  // the sender is in the contact list
        bool open = false;     // the sender's conversation is open
        bool active = false;   // ... and the member works in it
        bool closed = false;   // ... and the member closed it, and it was freed
        int othersOpen = 0;    // conversations with other members open
        bool bossKey = false;  // the boss key hid the client
        bool shown = true;     // else parked in the message box
        size_t made = 1;       // conversations made for the sender in all
        bool alerted = true;   // the desktop announced it
    };
    const Case cases[] = {
        {.what = "a contact's open conversation", .contact = true, .open = true},
        {.what = "a contact's active conversation",
         .contact = true,
         .open = true,
         .active = true,
         .alerted = false},
        {.what = "a contact without a conversation", .contact = true},
        {.what = "a stranger", .contact = false},
        {.what = "a conversation the member closed",
         .contact = true,
         .open = true,
         .closed = true,
         .made = 2},
        {.what = "the window bound reached",
         .othersOpen = 10,
         .shown = false,
         .made = 0,
         .alerted = false},
        {.what = "the bound reached, the sender's open", .open = true, .othersOpen = 9},
        {.what = "the boss key",
         .contact = true,
         .open = true,
         .bossKey = true,
         .shown = false,
         .alerted = false},
    };
    for (const Case& c : cases) {
        PipelineHarness fresh;
        fresh.pipeline->Login();
        ASSERT_TRUE(fresh.WaitForFetches(1)) << c.what;
        if (c.contact) {
            fresh.contacts.RegisterContact(kSender, "Ann(f)");
        }
        for (int other = 0; other < c.othersOpen; ++other) {
            ASSERT_NE(fresh.conversations.Open(MakeJid(std::to_string(400 + other))), nullptr);
        }
        if (c.open) {
            ASSERT_NE(fresh.conversations.Open(kSender), nullptr) << c.what;
            fresh.windows.made[kSender]->active = c.active;
        }
        if (c.closed) {
            fresh.windows.made[kSender]->CloseByMember();
            EXPECT_TRUE(fresh.pipeline->Processor().PostReleaseClosed());
            fresh.Pump();
            EXPECT_EQ(fresh.log.Count("chat free " + kSender), 1u) << c.what;
        }
        fresh.bossKey = c.bossKey;
        fresh.pipeline->EnqueueAndAnnounce(kSender, "hi", 1, kMessageChat);
        fresh.Pump();

        EXPECT_EQ(fresh.log.Count("chat message " + kSender + " hi"), c.shown ? 1u : 0u) << c.what;
        EXPECT_EQ(fresh.log.Count("chat flash " + kSender), c.shown ? 1u : 0u) << c.what;
        EXPECT_EQ(fresh.log.Count("box " + kSender + " hi"), c.shown ? 0u : 1u) << c.what;
        EXPECT_EQ(fresh.main.unread.load(), c.shown ? 0 : 1) << c.what;
        EXPECT_EQ(fresh.log.Count("chat create " + kSender), c.made) << c.what;
        EXPECT_EQ(fresh.log.Count("alert " + kSender), c.alerted ? 1u : 0u) << c.what;
        if (c.made > 0) {
            // A stranger's address stands in for the name the list would give.
            EXPECT_EQ(fresh.windows.made[kSender]->Init().name, c.contact ? "Ann(f)" : kSender)
                << c.what;
        }
    }
}

TEST_F(ConversationsTest, OpenMakesOneConversationPerMemberAndReplacesAClosedOne) {
    // The factory reads the conversations while it makes one, as a window being built may.
    class Reading : public IChatWndFactory {
    public:
        Reading(FakeChatFactory& inner, Conversations*& chats) : inner_(inner), chats_(chats) {}
        std::unique_ptr<IChatWnd> CreateChatWindow(const ChatWindowInit& init) override {
            openWhileMade = chats_->OpenCount();
            return inner_.CreateChatWindow(init);
        }
        size_t openWhileMade = 99;

    private:
        FakeChatFactory& inner_;
        Conversations*& chats_;
    };
    Conversations* chats = nullptr;
    Reading factory(h.windows, chats);
    Conversations conversations(h.contacts, factory);
    chats = &conversations;

    IChatWnd* first = conversations.Open(kSender, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(factory.openWhileMade, 0u);  // the lock was not held while making
    EXPECT_FALSE(h.windows.made[kSender]->Init().allowed);
    EXPECT_EQ(conversations.Open(kSender), first);
    EXPECT_TRUE(conversations.IsOpen(kSender));
    EXPECT_EQ(h.log.Count("chat create"), 1u);

    h.windows.made[kSender]->CloseByMember();
    EXPECT_FALSE(conversations.IsOpen(kSender));
    EXPECT_NE(conversations.Open(kSender), nullptr);
    EXPECT_EQ(h.log.Count("chat create"), 2u);
    EXPECT_EQ(h.log.Count("chat free " + kSender), 1u);
    EXPECT_EQ(conversations.OpenCount(), 1u);

    h.windows.refuse = true;
    EXPECT_EQ(conversations.Open(MakeJid("301")), nullptr);
    EXPECT_FALSE(conversations.IsOpen(MakeJid("301")));
}

TEST_F(ConversationsTest, FocusBringsAContactForwardAndMakesNoneForAStranger) {
    LogIn();
    h.contacts.RegisterContact(kSender, "Ann(f)");
    EXPECT_TRUE(h.pipeline->Processor().PostFocusChat(kSender, false));
    EXPECT_TRUE(h.pipeline->Processor().PostFocusChat(MakeJid("301"), true));
    h.Pump();
    EXPECT_EQ(h.log.Lines(),
              (std::vector<std::string>{"chat create " + kSender, "chat restore " + kSender}));
    EXPECT_FALSE(h.windows.made[kSender]->Init().allowed);
}

// The list's changes reach the member's conversation; clearing the list ends the contacts'
// conversations, a reconnect the strangers' (a fresh loop starts without them), the logout
// all of them.
TEST_F(ConversationsTest, ConversationsFollowTheListAndEndWithTheirMemberOrTheLogin) {
    const std::string contact = MakeJid("200");
    const std::string stranger = MakeJid("301");
    LogIn();
    h.contacts.RegisterContact(contact, "Ann(f)");
    ASSERT_NE(h.conversations.Open(contact), nullptr);
    ASSERT_NE(h.conversations.Open(stranger), nullptr);
    EXPECT_TRUE(h.contacts.SetRemark(contact, "Annie"));
    EXPECT_EQ(h.log.Count("chat title Annie"), 1u);
    h.contacts.UpdateFromUserInfo(SiteUser{"200", "Ann", 0, "1990-01-01", "", "", 1});
    EXPECT_EQ(h.log.Count("chat description " + h.contacts.NameOf(contact)), 1u);

    LogIn();  // the session reconnected
    EXPECT_EQ(h.log.Count("chat close " + stranger), 1u);
    EXPECT_EQ(h.log.Count("chat close " + contact), 0u);
    h.contacts.ClearContacts();
    EXPECT_EQ(h.log.Count("chat close " + contact), 1u);
    EXPECT_EQ(h.conversations.OpenCount(), 0u);

    ASSERT_NE(h.conversations.Open(contact), nullptr);
    ASSERT_NE(h.conversations.Open(stranger), nullptr);
    h.pipeline->Logout();
    EXPECT_EQ(h.log.Count("chat close " + contact), 2u);
    EXPECT_EQ(h.log.Count("chat close " + stranger), 2u);
    EXPECT_EQ(h.conversations.OpenCount(), 0u);
}

}  // namespace
