// The received-message pipeline against the site stand-in: real mail fetches over HTTP
// into a real message store, shown in fake windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/Base64.h"
#include "common/Jid.h"
#include "controllers/SiteEnvironmentFor.h"
#include "controllers/tests/PipelineHarness.h"
#include "devsite/FaultSwitches.h"
#include "settings/AppSettings.h"
#include "store/UserStore.h"
#include "tests/integration/DevSiteSuite.h"
#include "tests/support/FaultyDisk.h"
#include "tests/support/TextFile.h"

namespace {

// Sends `count` mails from `sender` to the member 10001.
void MailFrom(DevSiteFixture& site, int sender, int count) {
    for (int i = 1; i <= count; ++i) {
        ASSERT_TRUE(site.Site().AddMail(sender, 10001, "第" + std::to_string(i) + "封"));
    }
}

// The notes from `sender` in the history a later start of the program finds.
int StoredAtNextStart(const PipelineHarness& h, const std::string& sender) {
    UserStore restarted(h.folder.Path());
    restarted.Open("10001");
    return static_cast<int>(restarted.Message().LoadPage(sender, 1000, 1).size());
}

class PipelineDevsiteTest : public DevSiteSuite {
protected:
    static void SetUpTestSuite() {
        StartSiteWithoutXmpp();
        AppSettings::Instance().memberId = "10001";
        AppSettings::Instance().password = "demo1234";
        InstallSiteEnvironment(AppSettings::Instance());
    }
};

TEST_F(PipelineDevsiteTest, OfflineMailFirstThenNewMailAndNothingTwice) {
    PipelineHarness h;
    h.UseSiteFetch();
    h.pipeline->Login();
    ASSERT_TRUE(h.WaitForFetches(1));
    h.Pump();
    const size_t offline = h.log.Count("chat message ");
    EXPECT_GE(offline, 2u);
    EXPECT_EQ(h.StoredNotes("10002") + h.StoredNotes("10004"), static_cast<int>(offline));

    // A member's stanza over the session is not heard; the same text as mail is.
    h.pipeline->Intake().OnSystemMessage(Base64Encode("from the session"), 4096, MakeJid("10003"));
    ASSERT_TRUE(site_->Site().AddMail(10003, 10001, "from the session"));
    h.NotifyNewMail();
    ASSERT_TRUE(h.WaitForFetches(2));
    h.Pump();
    EXPECT_EQ(h.log.Count("chat message " + MakeJid("10003") + " from the session"), 1u);
    EXPECT_EQ(h.StoredNotes("10003"), 1);

    // After logging out and in the offline fetch brings the unread notes again: all are
    // in the history already, so nothing is shown twice.
    h.pipeline->Logout();
    h.pipeline->Login();
    ASSERT_TRUE(h.WaitForFetches(3));
    h.Pump();
    EXPECT_EQ(h.FetchFlags(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(h.log.Count("chat message "), offline + 1);
}

TEST_F(PipelineDevsiteTest, AFailedMailAnswerAtLoginIsAskedForAgainAndTheMailArrives) {
    struct Case {
        const char* fault;
        const char* text;
    };
    for (const Case& c : {Case{"malformed,times=1", "after a malformed answer"},
                          Case{"status=500,times=1", "after a server error"},
                          Case{"drop,times=1", "after a cut answer"}}) {
        SCOPED_TRACE(c.fault);
        const auto fault = FaultSwitches::Parse(c.fault);
        ASSERT_TRUE(fault);
        site_->Site().Faults().Set("email.getOfflineMessage", *fault);
        ASSERT_TRUE(site_->Site().AddMail(10005, 10001, c.text));
        PipelineHarness h;
        h.UseSiteFetch();
        h.pipeline->Login();
        // The failed first fetch is repeated after its pause, still for the offline mail.
        ASSERT_TRUE(h.WaitForFetches(2, std::chrono::seconds(5)));
        h.Pump();
        EXPECT_EQ(h.FetchFlags(), (std::vector<int>{0, 0}));
        EXPECT_EQ(h.pipeline->FirstFetchDone(), 1);
        EXPECT_EQ(h.log.Count("chat message " + MakeJid("10005") + " " + c.text), 1u);
        EXPECT_EQ(h.StoredNotes("10005"), h.log.Count("chat message " + MakeJid("10005")));
    }
}

// The member reads mail fetched while the disk is full and the site offers it no more;
// the client reconnects and exits before there is room again.
TEST_F(PipelineDevsiteTest, MailShownOnAFullDiskOutlivesAReconnectAndTheExit) {
    FaultyDisk disk;  // before the store opens
    PipelineHarness h;
    h.UseSiteFetch();
    h.pipeline->Login();
    ASSERT_TRUE(h.WaitForFetches(1));
    disk.Fail(h.folder.Path(), DiskFault::Full);
    MailFrom(*site_, 10030, 3);
    h.NotifyNewMail();
    ASSERT_TRUE(h.WaitForFetches(2));
    h.Pump();
    EXPECT_EQ(h.log.Count("chat message " + MakeJid("10030")), 3u);
    EXPECT_EQ(h.StoredNotes("10030"), 0);
    ASSERT_TRUE(site_->Site().Database().MarkRead(10001, 10030));

    // A reconnect opens the store again and starts the pipeline anew.
    h.pipeline->Logout();
    h.store.Open("10001");
    h.pipeline->Login();
    ASSERT_TRUE(h.WaitForFetches(3));
    h.Pump();
    EXPECT_EQ(h.StoredNotes("10030"), 0);
    h.pipeline->Logout();
    h.store.Close();

    disk.Heal();
    EXPECT_EQ(StoredAtNextStart(h, "10030"), 3);
    EXPECT_EQ(h.log.Count("chat message " + MakeJid("10030")), 3u);
}

// The store file refuses writes when the client starts, and allows them again while it
// runs or only after it ended.
TEST_F(PipelineDevsiteTest, MailShownWhileTheStoreRefusedWritesIsStoredOnceItAllowsThem) {
    struct Case {
        const char* name;
        int sender;
        bool restart;
    };
    for (const Case& c :
         {Case{"while it runs", 10031, false}, Case{"after a restart", 10032, true}}) {
        SCOPED_TRACE(c.name);
        const std::string sender = std::to_string(c.sender);
        FaultyDisk disk;
        PipelineHarness h;
        disk.Fail(h.folder.Path(), DiskFault::ReadOnlyOpens);
        h.store.Open("10001");
        MailFrom(*site_, c.sender, 4);
        h.UseSiteFetch();
        h.pipeline->Login();
        ASSERT_TRUE(h.WaitForFetches(1));
        h.Pump();
        EXPECT_EQ(h.log.Count("chat message " + MakeJid(sender)), 4u);
        EXPECT_EQ(h.StoredNotes(sender), 0);
        ASSERT_TRUE(site_->Site().Database().MarkRead(10001, c.sender));

        if (c.restart) {
            h.pipeline->Logout();
            h.store.Close();
            disk.Heal();
        } else {
            disk.Heal();
            h.NotifyNewMail();
            ASSERT_TRUE(h.WaitForFetches(2));
            EXPECT_EQ(h.StoredNotes(sender), 4);
            h.store.Close();
        }
        EXPECT_EQ(StoredAtNextStart(h, sender), 4);
        h.Pump();
        EXPECT_EQ(h.log.Count("chat message " + MakeJid(sender)), 4u);
    }
}

// Every page of the store is damaged while the client runs (the connection goes on reading
// its cache); three mails come afterwards, and the client exits.
TEST_F(PipelineDevsiteTest, MailFetchedAfterTheStoreWasDamagedInUseIsInTheNextStartsHistory) {
    PipelineHarness h;
    MailFrom(*site_, 10033, 2);
    h.UseSiteFetch();
    h.pipeline->Login();
    ASSERT_TRUE(h.WaitForFetches(1));
    ASSERT_EQ(h.StoredNotes("10033"), 2);
    const std::filesystem::path file =
        std::filesystem::path(h.folder.Path()) / "users/10001/msg.db";
    std::string bytes = ReadText(file);
    std::fill(bytes.begin(), bytes.end(), '\xff');
    WriteText(file, bytes);

    MailFrom(*site_, 10034, 3);
    h.NotifyNewMail();
    ASSERT_TRUE(h.WaitForFetches(2));
    h.Pump();
    EXPECT_EQ(h.log.Count("chat message " + MakeJid("10034")), 3u);
    ASSERT_TRUE(site_->Site().Database().MarkRead(10001, 10034));
    h.pipeline->Logout();
    h.store.Close();

    EXPECT_EQ(StoredAtNextStart(h, "10034"), 3);
}

}  // namespace
