// The contact list: entries, names and remarks, and the changes it tells.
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
    EXPECT_TRUE(list.Contains(MakeJid("2")));
    EXPECT_FALSE(list.Contains(MakeJid("3")));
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

    const std::optional<ChatWindowInit> init = list.ChatInit(MakeJid("1"), false);
    ASSERT_TRUE(init.has_value());
    EXPECT_EQ(init->name, "Ann(f,20)");
    EXPECT_EQ(init->displayName, "Ann");
    EXPECT_EQ(init->presence, 6);
    EXPECT_FALSE(init->allowed);
    EXPECT_FALSE(list.ChatInit(MakeJid("9"), true).has_value());

    list.ClearContacts();
    EXPECT_EQ(list.MemberIdList(), "");
}

// The changes are told with the list's lock let go: the listener may read the list.
TEST(ContactListTest, UserInfoRemarksAndClearingAreToldToTheListener) {
    WindowLog log;
    ContactList list;
    ContactChanges changes;
    changes.described = [&](const std::string& jid, const std::string& description) {
        log.Add("described " + jid + " " + description + " " + list.DisplayNameOf(jid));
    };
    changes.renamed = [&](const std::string& jid, const std::string& name) {
        log.Add("renamed " + jid + " " + name);
    };
    changes.removed = [&](const std::string& jid) {
        log.Add("removed " + jid + (list.Contains(jid) ? " still listed" : ""));
    };
    list.SetChanges(std::move(changes));
    list.RegisterContact(MakeJid("7"), MakeJid("7"));
    SiteUser user{"7", Utf8ToAnsi("张三"), 1, "1985-02-03", Utf8ToAnsi("四川"), Utf8ToAnsi("成都"),
                  1};
    list.UpdateFromUserInfo(user);
    const std::string description = list.NameOf(MakeJid("7"));
    EXPECT_EQ(description.substr(0, description.find(',')), Utf8ToAnsi("张三(男"));
    EXPECT_EQ(list.PresenceOf(MakeJid("7")), 1);
    EXPECT_TRUE(list.SetRemark(MakeJid("7"), "Zhang"));
    EXPECT_FALSE(list.SetRemark(MakeJid("8"), "Nobody"));
    list.ClearContacts();
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{
                  "described " + MakeJid("7") + " " + description + " " + Utf8ToAnsi("张三"),
                  "renamed " + MakeJid("7") + " Zhang",
                  "removed " + MakeJid("7"),
              }));
}

}  // namespace
