// The received-message pipeline over fake windows and a real message store: intake of
// the session's stanzas, fetched notes, the queue, delivery, parking and the loops' life.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "chat/ChatTextConversions.h"
#include "chat/NoticeMarkers.h"
#include "common/Base64.h"
#include "common/Jid.h"
#include "common/TextConv.h"
#include "controllers/PendingOpenChat.h"
#include "controllers/tests/PipelineHarness.h"
#include "im/GlooxCodes.h"

namespace {

const std::string kSystem = MakeJid("8888");

std::string Notice(const std::string& ansi, bool byteOrderMark = false) {
    return Base64Encode((byteOrderMark ? "\xEF\xBB\xBF" : "") + AnsiToUtf8(ansi));
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class PipelineTest : public testing::Test {
protected:
    // Logs in and lets the first fetch (with the scripted notes) finish.
    void LogIn(size_t fetchesBefore = 0) {
        h.pipeline->Login();
        ASSERT_TRUE(h.WaitForFetches(fetchesBefore + 1));
        h.Pump();
    }
    void Stanza(const std::string& body, const std::string& from = kSystem,
                int type = kMessageChat) {
        h.pipeline->Intake().OnSystemMessage(body, type, from);
    }

    PipelineHarness h;
};

TEST_F(PipelineTest, FirstFetchOfALoginAsksForOfflineMessagesLaterOnesForNewMail) {
    LogIn();
    h.NotifyNewMail();
    ASSERT_TRUE(h.WaitForFetches(2));
    Stanza(Notice(std::string(kSendEmailMarker) + "new mail"));
    ASSERT_TRUE(h.WaitForFetches(3));
    h.pipeline->Logout();
    h.NotifyNewMail();  // no login: no fetch
    LogIn(3);
    EXPECT_EQ(h.FetchFlags(), (std::vector<int>{0, 1, 1, 0}));
}

TEST_F(PipelineTest, AFetchedNoteIsStoredQueuedAndShownOnceOnly) {
    h.SetNotes({{"123", "hello", 1690000000, 77}});
    LogIn();
    h.NotifyNewMail();
    ASSERT_TRUE(h.WaitForFetches(2));
    h.Pump();
    EXPECT_EQ(h.StoredNotes("123"), 1);
    EXPECT_EQ(h.log.Count("chat message " + MakeJid("123") + " hello"), 1u);
    EXPECT_EQ(h.log.Count("activity " + MakeJid("123")), 1u);
    EXPECT_EQ(h.queue.Size(), 0u);
    EXPECT_EQ(h.Sounds(), (std::vector<std::string>{"msg.wav"}));
}

TEST_F(PipelineTest, OnlyTheSystemAccountIsHeardOverTheSession) {
    LogIn();
    Stanza(Notice("hello"), MakeJid("123"));
    h.Pump();
    EXPECT_EQ(h.queue.Size(), 0u);
    EXPECT_EQ(h.log.Lines(), std::vector<std::string>{});

    Stanza(Notice("<p>site news</p>"));
    h.Pump();
    EXPECT_TRUE(Contains(h.log.Lines(), "notice <p>site news</p>"));
    EXPECT_EQ(h.Sounds(), (std::vector<std::string>{"notify.wav"}));
}

TEST_F(PipelineTest, NoticeMarkersDecideOnIntake) {
    struct Case {
        std::string_view marker;
        int onlineHint;
        bool shown;
    };
    const std::vector<Case> cases = {
        {kOnlineNoteMarker, 1, true},  {kOnlineNoteMarker, 0, false},
        {kJpaiMarker, 1, false},       {kAddCartMarker, 1, false},
        {kEscapeCartMarker, 1, false}, {kKickCartMarker, 1, false},
        {kSendEmailMarker, 1, false},  {"<!---msg_type=other--->", 1, true},
    };
    LogIn();
    for (const Case& c : cases) {
        h.settings.onlineHint = c.onlineHint;
        const std::string body = "x" + std::string(c.marker) + std::to_string(c.onlineHint);
        Stanza(Notice(body));
        h.Pump();
        EXPECT_EQ(h.log.Count("notice " + body), c.shown ? 1u : 0u) << c.marker << c.onlineHint;
        EXPECT_EQ(h.queue.Size(), 0u);
    }
    // Only the send_email notice started a fetch.
    ASSERT_TRUE(h.WaitForFetches(2));
    EXPECT_EQ(h.FetchFlags().size(), 2u);
}

TEST_F(PipelineTest, SilentNoticesThatReachTheQueueAnotherWayAreDroppedOnDequeue) {
    h.settings.onlineHint = 0;
    h.SetNotes({{"8888", std::string(kAddCartMarker) + "cart", 1, 5},
                {"8888", std::string(kOnlineNoteMarker) + "online", 2, 6},
                {"8888", "plain notice", 3, 7}});
    LogIn();
    EXPECT_EQ(h.log.Count("notice "), 1u);
    EXPECT_EQ(h.log.Count("notice plain notice"), 1u);
    EXPECT_EQ(h.Sounds().size(), 1u);
}

// A notice of a megabyte, over the session or fetched as a note of the system account, is
// shown bounded as received mail is, its markers read on the whole of it.
TEST_F(PipelineTest, ALongNoticeIsShownBoundedLikeMail) {
    const std::string longNotice = "<p>" + std::string(1 << 20, 'n') + "</p>";
    h.SetNotes({{"8888", longNotice, 1, 5}, {"8888", longNotice + std::string(kJpaiMarker), 2, 6}});
    LogIn();
    Stanza(Notice(longNotice));
    h.Pump();
    const std::vector<std::string> lines = h.log.Lines();
    std::vector<std::string> shown;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(shown),
                 [](const std::string& line) { return line.starts_with("notice "); });
    ASSERT_EQ(shown.size(), 2u);
    for (const std::string& line : shown) {
        const std::string body = line.substr(std::string("notice ").size());
        EXPECT_LE(body.size(), kMaxShownBytes);
        EXPECT_TRUE(body.starts_with("<p>nnn"));
        EXPECT_TRUE(body.ends_with(CutNote()));
    }
}

TEST_F(PipelineTest, ABlockedSenderIsDropped) {
    h.blockList.AddBlocked(kSystem);
    LogIn();
    Stanza(Notice("news"));
    h.Pump();
    EXPECT_EQ(h.log.Count("notice"), 0u);
    EXPECT_EQ(h.queue.Size(), 0u);
}

TEST_F(PipelineTest, TheByteOrderMarkIsRemovedAndARealQuestionMarkKept) {
    LogIn();
    const std::string chinese = Utf8ToAnsi("你好");
    Stanza(Notice(chinese, true));
    Stanza(Notice("?why", true));
    Stanza(Notice("?plain"));
    h.Pump();
    EXPECT_EQ(h.log.Lines(), (std::vector<std::string>{"activity " + kSystem, "activity " + kSystem,
                                                       "activity " + kSystem, "notice " + chinese,
                                                       "notice ?why", "notice ?plain"}));
}

TEST_F(PipelineTest, ChatIsParkedSilentlyWhenWindowsMustNotPopUp) {
    for (const bool bossKey : {false, true}) {
        PipelineHarness parked;
        parked.settings.recvShow = bossKey ? 1 : 0;
        parked.bossKey = bossKey;
        parked.SetNotes({{"123", "hi", 1, 1}, {"124", "yo", 2, 2}});
        parked.pipeline->Login();
        ASSERT_TRUE(parked.WaitForFetches(1));
        parked.Pump();
        EXPECT_EQ(parked.main.unread.load(), 2) << bossKey;
        EXPECT_EQ(parked.log.Count("box " + MakeJid("123") + " hi"), 1u);
        EXPECT_EQ(parked.log.Count("box " + MakeJid("124") + " yo"), 1u);
        EXPECT_EQ(parked.log.Count("chat"), 0u);
        EXPECT_EQ(parked.Sounds(), std::vector<std::string>{});

        // The member opens one from the box: shown without a sound.
        EXPECT_TRUE(
            parked.pipeline->Processor().PostShowMessage({1, kMessageChat, MakeJid("123"), "hi"}));
        parked.Pump();
        EXPECT_EQ(parked.log.Count("chat message " + MakeJid("123") + " hi"), 1u);
        EXPECT_EQ(parked.Sounds(), std::vector<std::string>{});
    }
}

TEST_F(PipelineTest, WhatNoWindowCanShowWaitsInTheMessageBox) {
    // Neither chat windows nor notice pop-ups: a stranger's and a contact's note and a
    // notice are parked and counted instead of dropped.
    h.windows.refuse = true;
    h.pipeline->Context().notices = nullptr;
    h.contacts.RegisterContact(MakeJid("200"), "Ann(female)");
    h.SetNotes({{"123", "hi", 1, 1}, {"200", "hey", 2, 2}});
    LogIn();
    Stanza(Notice("site news"));
    h.Pump();
    EXPECT_EQ(h.log.Count("box " + MakeJid("123") + " hi"), 1u);
    EXPECT_EQ(h.log.Count("box " + MakeJid("200") + " hey"), 1u);
    EXPECT_EQ(h.log.Count("box " + kSystem + " site news"), 1u);
    EXPECT_EQ(h.main.unread.load(), 3);
}

// The desktop may refuse a notice (too many are up, or Wayland without a notification
// service), or take it and fail to show it later (its notification service never
// answered): either way it waits in the message box, counted, rather than being lost.
TEST_F(PipelineTest, ANoticeTheDesktopRefusesOrFailsToShowWaitsInTheMessageBox) {
    LogIn();
    Stanza(Notice("taken"));
    h.Pump();
    ASSERT_TRUE(h.main.lastUnshown);
    EXPECT_EQ(h.log.Count("box "), 0u);
    h.main.lastUnshown();
    h.Pump();
    EXPECT_EQ(h.log.Count("box " + kSystem + " taken"), 1u);

    h.main.noticesShown = false;
    Stanza(Notice("site news"));
    h.Pump();
    EXPECT_EQ(h.log.Count("notice refused site news"), 1u);
    EXPECT_EQ(h.log.Count("box " + kSystem + " site news"), 1u);
    EXPECT_EQ(h.main.unread.load(), 2);
}

// A notice popping up would give away the client the boss key hid: notices wait in the
// queue, in their order, while chat mail is parked in the message box as always; they come
// out once the client is shown again.
TEST_F(PipelineTest, NoticesWaitWhileTheBossKeyHidesTheClient) {
    LogIn();
    h.bossKey = true;
    Stanza(Notice("first"));
    h.pipeline->EnqueueAndAnnounce(MakeJid("123"), "hi", 1, kMessageChat);
    Stanza(Notice("second"));
    h.Pump();
    EXPECT_EQ(h.log.Count("notice "), 0u);
    EXPECT_EQ(h.log.Count("box " + MakeJid("123") + " hi"), 1u);
    EXPECT_EQ(h.main.unread.load(), 1);
    EXPECT_EQ(h.Sounds(), std::vector<std::string>{});

    h.bossKey = false;
    h.pipeline->Processor().PostWaiting();
    h.Pump();
    std::vector<std::string> notices;
    for (const std::string& line : h.log.Lines()) {
        if (line.rfind("notice ", 0) == 0) {
            notices.push_back(line);
        }
    }
    EXPECT_EQ(notices, (std::vector<std::string>{"notice first", "notice second"}));
    EXPECT_EQ(h.Sounds(), (std::vector<std::string>{"notify.wav", "notify.wav"}));
    EXPECT_EQ(h.log.Count("box "), 1u);
    EXPECT_EQ(h.queue.Size(), 0u);
}

// Mail for a chat window the member is not working in is also announced by the desktop;
// the window the member types in needs no announcement.
TEST_F(PipelineTest, ChatMailIsAnnouncedUnlessItsWindowIsTheActiveOne) {
    h.contacts.RegisterContact(MakeJid("200"), "Ann(female)");
    h.SetNotes({{"200", "hey", 1, 1}, {"123", "hi", 2, 2}});
    LogIn();
    EXPECT_EQ(h.log.Count("alert " + MakeJid("200") + " Ann hey"), 1u);
    EXPECT_EQ(h.log.Count("alert " + MakeJid("123") + "  hi"), 1u);

    h.windows.made[MakeJid("200")]->active = true;
    h.windows.made[MakeJid("123")]->active = true;
    h.SetNotes({{"200", "again", 3, 3}, {"123", "more", 4, 4}});
    h.NotifyNewMail();
    ASSERT_TRUE(h.WaitForFetches(2));
    h.Pump();
    EXPECT_EQ(h.log.Count("chat message " + MakeJid("200") + " again"), 1u);
    EXPECT_EQ(h.log.Count("alert "), 2u);
}

// Sixty senders at once do not open sixty windows: ten open, the others' mail waits in the
// message box, counted; mail for a window already open still goes there.
TEST_F(PipelineTest, MailOpensAtMostTenChatWindowsAndTheRestWaitsInTheMessageBox) {
    h.contacts.RegisterContact(MakeJid("200"), "Ann(female)");
    std::vector<FakeNote> notes{{"200", "hey", 1, 1}};
    for (int sender = 1; sender <= 12; ++sender) {
        notes.push_back({std::to_string(300 + sender), "hi", 2, 2 + sender});
    }
    notes.push_back({"301", "again", 3, 20});
    h.SetNotes(notes);
    LogIn();
    EXPECT_EQ(h.log.Count("chat create"), CImMessageProc::kMaxChatWindows);
    EXPECT_EQ(h.log.Count("chat create " + MakeJid("200")), 1u);
    EXPECT_EQ(h.log.Count("box "), 3u);
    EXPECT_EQ(h.log.Count("box " + MakeJid("312") + " hi"), 1u);
    EXPECT_EQ(h.log.Count("chat message " + MakeJid("301") + " again"), 1u);
    EXPECT_EQ(h.main.unread.load(), 3);
}

TEST_F(PipelineTest, EachSenderHasOneConversationAndAClosedOneIsFreed) {
    h.contacts.RegisterContact(MakeJid("200"), "Ann(female)");
    h.SetNotes({{"123", "one", 1, 1}, {"123", "two", 2, 2}, {"200", "hey", 3, 3}});
    LogIn();
    EXPECT_EQ(h.log.Count("chat create " + MakeJid("123")), 1u);
    EXPECT_EQ(h.log.Count("chat message " + MakeJid("123")), 2u);
    EXPECT_EQ(h.log.Count("chat create " + MakeJid("200")), 1u);
    EXPECT_EQ(h.log.Count("chat message " + MakeJid("200") + " hey"), 1u);

    // A closed conversation is not reused, and goes once the closing is done.
    h.windows.made[MakeJid("123")]->CloseByMember();
    h.pipeline->Processor().PostReleaseClosed();
    h.Pump();
    EXPECT_EQ(h.log.Count("chat free " + MakeJid("123")), 1u);
    EXPECT_EQ(h.conversations.OpenCount(), 1u);
    h.SetNotes({{"123", "three", 4, 4}});
    h.NotifyNewMail();
    ASSERT_TRUE(h.WaitForFetches(2));
    h.Pump();
    EXPECT_EQ(h.log.Count("chat create " + MakeJid("123")), 2u);
}

TEST_F(PipelineTest, ReceivedChatIsFilteredMaskedAndLinked) {
    h.pipeline->Context().filter = ContentFilter({"bad"});
    h.SetNotes({{"123", "a bad word", 1, 1},
                {"124", "see www.other.cn", 2, 2},
                {"125", "go WWW.veloria.com/Page now", 3, 3}});
    LogIn();
    const auto lines = h.log.Lines();
    EXPECT_TRUE(Contains(lines, "chat message " + MakeJid("123") + " a***word" + FilterNote()));
    EXPECT_TRUE(Contains(lines, "chat message " + MakeJid("124") + " ******.*****.**"));
    EXPECT_TRUE(Contains(lines, "chat message " + MakeJid("125") +
                                    " go <a href=\"http://www.veloria.com/page\" "
                                    "target=\"_blank\">http://www.veloria.com/page</a> now"));
}

TEST_F(PipelineTest, LogoutEmptiesTheQueueAndDropsWhatWasPosted) {
    LogIn();
    h.pipeline->EnqueueAndAnnounce(MakeJid("123"), "waiting", 1, kMessageChat);
    EXPECT_TRUE(h.pipeline->Processor().PostFocusChat(MakeJid("200"), true));
    EXPECT_TRUE(h.pipeline->Processor().PostShowMessage({1, kMessageChat, MakeJid("123"), "box"}));
    h.pipeline->Logout();
    EXPECT_EQ(h.queue.Size(), 0u);
    h.Pump();
    EXPECT_EQ(h.log.Count("chat"), 0u);

    // Not running: queued without a post, nothing posted for windows.
    h.pipeline->EnqueueAndAnnounce(MakeJid("123"), "later", 2, kMessageChat);
    EXPECT_EQ(h.queue.Size(), 1u);
    EXPECT_FALSE(h.pipeline->Processor().PostFocusChat(MakeJid("200"), true));
    EXPECT_FALSE(h.pipeline->Processor().PostShowMessage({1, kMessageChat, MakeJid("123"), "box"}));
}

TEST_F(PipelineTest, LogoutClosesTheConversationsAndTheNextLoginStartsAfresh) {
    h.contacts.RegisterContact(MakeJid("200"), "Ann");
    h.SetNotes({{"123", "one", 1, 1}, {"200", "hey", 2, 2}});
    LogIn();
    h.pipeline->Logout();
    EXPECT_EQ(h.log.Count("chat close " + MakeJid("123")), 1u);
    EXPECT_EQ(h.log.Count("chat close " + MakeJid("200")), 1u);
    EXPECT_EQ(h.conversations.OpenCount(), 0u);
    LogIn(1);
    EXPECT_EQ(h.FetchFlags(), (std::vector<int>{0, 0}));
    // The notes are already in the history: not shown again.
    EXPECT_EQ(h.log.Count("chat message"), 2u);
}

TEST_F(PipelineTest, AnOpenChatRequestBeforeLoginIsServedAfterLogin) {
    h.pipeline->RequestOpenChat("123");
    EXPECT_TRUE(h.openChatRequest.Pending());
    LogIn();
    EXPECT_FALSE(h.openChatRequest.Pending());
    EXPECT_EQ(h.log.Count("chat create " + MakeJid("123")), 1u);

    // While running it is posted at once; a contact's window is brought forward.
    h.contacts.RegisterContact(MakeJid("200"), "Ann");
    h.pipeline->RequestOpenChat("200");
    EXPECT_TRUE(h.pipeline->Processor().PostFocusChat(MakeJid("200"), true));
    h.Pump();
    EXPECT_EQ(h.log.Count("chat create " + MakeJid("200")), 1u);
    EXPECT_EQ(h.log.Count("chat front " + MakeJid("200")), 1u);
    EXPECT_EQ(h.log.Count("chat restore " + MakeJid("200")), 1u);
    EXPECT_FALSE(h.openChatRequest.Pending());
}

TEST_F(PipelineTest, ArrivalSoundsFollowTheSettings) {
    h.settings.chatSound = 0;
    h.SetNotes({{"123", "quiet", 1, 1}, {"8888", "loud", 2, 2}});
    LogIn();
    EXPECT_EQ(h.Sounds(), (std::vector<std::string>{"notify.wav"}));
}

TEST(UnreadQueueTest, TakeFirstFromAndPeekKind) {
    UnreadQueue queue;
    EXPECT_EQ(queue.PeekKind(), kQueueEmpty);
    queue.PushMessage(MakeJid("1"), "a", 1, kMessageChat);
    queue.PushMessage(MakeJid("8888"), "n", 2, kMessageHeadline);
    queue.PushMessage(MakeJid("1"), "b", 3, kMessageChat);
    EXPECT_EQ(queue.PeekKind(), kQueueChat);
    QueuedMessage taken;
    EXPECT_FALSE(queue.TakeFirstFrom(MakeJid("2"), taken));
    ASSERT_TRUE(queue.TakeFirstFrom(MakeJid("1"), taken));
    EXPECT_EQ(taken.body, "a");
    EXPECT_EQ(queue.PeekKind(), kQueueSystem);
    ASSERT_TRUE(queue.PopFront(taken));
    EXPECT_EQ(taken, (QueuedMessage{2, kMessageHeadline, MakeJid("8888"), "n"}));
    queue.ClearQueue();
    EXPECT_FALSE(queue.PopFront(taken));
}

// The scripted fetch fails on the thread that starts it, so the second failure is the
// repeat's own.
TEST_F(PipelineTest, AFailedFetchIsRepeatedAndOnlyASuccessCountsAsTheFirst) {
    h.FailFetches(2);
    h.SetNotes({{"123", "waiting", 1, 1}});
    LogIn();
    EXPECT_EQ(h.pipeline->FirstFetchDone(), 0);
    // Asked again after the pauses (1 s, 2 s), still for the offline messages.
    ASSERT_TRUE(h.WaitForFetches(3, std::chrono::seconds(20)));
    h.Pump();
    EXPECT_EQ(h.FetchFlags(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(h.pipeline->FirstFetchDone(), 1);
    EXPECT_EQ(h.log.Count("chat message " + MakeJid("123") + " waiting"), 1u);
}

TEST_F(PipelineTest, OneFetchRunsAtATimeAndNoticesMeanwhileMakeOneMore) {
    h.HoldFetches();
    h.pipeline->Login();
    for (int notice = 0; notice < 5; ++notice) {
        h.NotifyNewMail();
    }
    EXPECT_EQ(h.FetchesStarted(), 1u);
    // The follow-up starts (and, unheld, ends) where the first one ends.
    h.ReleaseFetches();
    ASSERT_TRUE(h.WaitForFetches(2));
    EXPECT_EQ(h.FetchFlags(), (std::vector<int>{0, 1}));
}

TEST_F(PipelineTest, NotesTheStoreCannotTakeAreShownKeptAndWrittenWithTheNextFetch) {
    // A full disk: the file may not grow by a single page.
    const auto db = h.store.Connection().Session();
    const int pages = db->executeint(std::string("PRAGMA page_count;"));
    db->executenonquery("PRAGMA max_page_count=" + std::to_string(pages) + ";");
    const std::string big(3000, 'x');
    h.SetNotes({{"123", big, 1, 1}, {"124", big, 2, 2}});
    LogIn();
    EXPECT_EQ(h.StoredNotes("123") + h.StoredNotes("124"), 0);
    EXPECT_EQ(h.log.Count("chat message " + MakeJid("123") + " " + big), 1u);
    EXPECT_EQ(h.log.Count("chat message " + MakeJid("124") + " " + big), 1u);

    // Room again: the next fetch writes them, and nothing is shown twice.
    db->executenonquery("PRAGMA max_page_count=1073741823;");
    h.SetNotes({});
    h.NotifyNewMail();
    ASSERT_TRUE(h.WaitForFetches(2));
    h.Pump();
    EXPECT_EQ(h.StoredNotes("123"), 1);
    EXPECT_EQ(h.StoredNotes("124"), 1);
    EXPECT_EQ(h.log.Count("chat message " + MakeJid("123") + " " + big), 1u);
}

}  // namespace
