// The contact list: entries, names and remarks, and the chat windows it keeps.
#include <gtest/gtest.h>

#include "common/Jid.h"
#include "common/TextConv.h"
#include "controllers/ContactList.h"
#include "controllers/tests/PipelineHarness.h"

namespace {

TEST(ContactListTest, EntriesNamesAndPresence) {
    ContactList list;
    list.RegisterContact(MakeJid("1"), "Ann(f,20)");
    list.RegisterContact(MakeJid("1"), "Other");
    list.RegisterContact(MakeJid("2"), "Bob");
    EXPECT_EQ(list.NameOf(MakeJid("1")), "Ann(f,20)");
    EXPECT_EQ(list.DisplayNameOf(MakeJid("1")), "Ann");
    EXPECT_EQ(list.NameOf(MakeJid("3")), "");
    EXPECT_EQ(list.MemberIdList(), "1,2");

    list.SetPresence(MakeJid("2"), 3);
    EXPECT_EQ(list.PresenceOf(MakeJid("2")), 3);
    list.SetAllUnavailable();
    EXPECT_EQ(list.PresenceOf(MakeJid("2")), 6);

    EXPECT_TRUE(list.SetRemark(MakeJid("1"), "Annie"));
    EXPECT_EQ(list.DisplayNameOf(MakeJid("1")), "Annie");
    EXPECT_TRUE(list.SetRemark(MakeJid("1"), ""));
    EXPECT_EQ(list.DisplayNameOf(MakeJid("1")), "Ann");
    EXPECT_FALSE(list.SetRemark(MakeJid("9"), "x"));

    list.ClearContacts();
    EXPECT_EQ(list.MemberIdList(), "");
}

TEST(ContactListTest, UserInfoRenamesAndReachesTheOpenWindow) {
    WindowLog log;
    FakeChatFactory factory(log, "chat");
    ContactList list;
    list.SetChatWindowFactory(&factory);
    list.RegisterContact(MakeJid("7"), MakeJid("7"));
    ASSERT_NE(list.OpenChatWindow(MakeJid("7"), true), nullptr);
    SiteUser user{"7", Utf8ToAnsi("张三"), 1, "1985-02-03", Utf8ToAnsi("四川"), Utf8ToAnsi("成都"),
                  1};
    list.UpdateFromUserInfo(user);
    const std::string description = list.NameOf(MakeJid("7"));
    EXPECT_EQ(description.substr(0, description.find(',')), Utf8ToAnsi("张三(男"));
    EXPECT_EQ(list.PresenceOf(MakeJid("7")), 1);
    EXPECT_EQ(log.Count("chat description " + description), 1u);
    EXPECT_TRUE(list.SetRemark(MakeJid("7"), "Zhang"));
    EXPECT_EQ(log.Count("chat title Zhang"), 1u);
    list.ClearContacts();
    EXPECT_EQ(log.Count("chat close " + MakeJid("7")), 1u);
}

// A factory that uses the list while it creates a window, as a window being built may.
class ReentrantFactory : public IChatWndFactory {
public:
    ReentrantFactory(WindowLog& log, ContactList& list) : inner_(log, "chat"), list_(list) {}
    std::unique_ptr<IChatWnd> CreateChatWindow(const ChatWindowInit& init) override {
        seenName = list_.NameOf(init.jid);
        return inner_.CreateChatWindow(init);
    }
    std::string seenName;
    FakeChatFactory inner_;

private:
    ContactList& list_;
};

TEST(ContactListTest, OpenChatWindowCreatesOnceReusesAndReplacesAClosedOne) {
    WindowLog log;
    ContactList list;
    ReentrantFactory factory(log, list);
    list.SetChatWindowFactory(&factory);
    EXPECT_EQ(list.OpenChatWindow(MakeJid("5"), true), nullptr);
    list.RegisterContact(MakeJid("5"), "Eve(x)");
    IChatWnd* first = list.OpenChatWindow(MakeJid("5"), false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(factory.seenName, "Eve(x)");  // the lock was not held while creating
    EXPECT_EQ(list.OpenChatWindow(MakeJid("5"), true), first);
    EXPECT_EQ(log.Count("chat create"), 1u);

    factory.inner_.last->CloseByMember();
    IChatWnd* second = list.OpenChatWindow(MakeJid("5"), true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(log.Count("chat create"), 2u);
}

}  // namespace
