// The contact panel's logic over a recording view and recorded site requests: retries
// with a growing pause, user info in batches, results of an earlier login dropped, the
// 30-second refresh, paging, the mood-text rule, chats, remarks and the profile line.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "common/TextConv.h"
#include "controllers/DescribeMember.h"
#include "controllers/tests/ContactPanelHarness.h"
#include "web/SiteCounters.h"

namespace {

class ContactPanelControllerTest : public testing::Test {
protected:
    void SetUp() override { SiteCounters::Reset(); }
    void TearDown() override { SiteCounters::Reset(); }

    RecordingPanelView& View() { return h.view; }
    RecordedSite& Site() { return h.site; }
    ContactPanelController& Panel() { return *h.controller; }

    // The members of the collection answer, then its end.
    void AnswerCollection(const std::vector<std::string>& uids, int code = 0) {
        Site().collections.back()->Deliver([&](IGetCollectionListObserver& o) {
            for (const std::string& uid : uids) {
                o.OnCollectionItem(uid);
            }
            o.OnCollectionFinished(code);
        });
        View().Pump();
    }
    void AnswerSearch(const std::vector<std::string>& uids, int code = 0) {
        Site().searches.back().second->Deliver([&](ISearchUsersObserver& o) {
            for (const std::string& uid : uids) {
                o.OnSearchUser(uid);
            }
            o.OnSearchFinished(code);
        });
        View().Pump();
    }
    std::vector<std::string> Rows(MemberList list) { return View().rows[list]; }

    ContactPanelHarness h;
};

std::vector<std::string> Jids(const std::vector<std::string>& uids) {
    std::vector<std::string> jids;
    for (const std::string& uid : uids) {
        jids.push_back(MakeJid(uid));
    }
    return jids;
}

TEST_F(ContactPanelControllerTest, LoginStartsEveryListRequestAndTheSearchOfPageOne) {
    h.store.LastChat().Add(LastChatEntry{1, "10005", "hi"});
    h.store.LastChat().Add(LastChatEntry{2, "10006", "hello"});
    h.LogIn();
    EXPECT_EQ(h.pipelineLog, std::vector<std::string>{"start"});
    EXPECT_EQ(Site().chatLists.size(), 1u);
    EXPECT_EQ(Site().profiles.size(), 1u);
    EXPECT_EQ(Site().collections.size(), 1u);
    ASSERT_EQ(Site().searches.size(), 1u);
    EXPECT_EQ(Site().searches[0].first.page, 1);
    EXPECT_EQ(Site().searches[0].first.ageMin, 18);  // no stored condition: the defaults
    EXPECT_EQ(Site().searches[0].first.heightMax, 230);
    EXPECT_FALSE(View().pagingEnabled);
    EXPECT_EQ(Site().counterPolls.size(), 1u);
    EXPECT_EQ(View().ownAvatarFile, h.settings.avatarFolder + "10001.jpg");
    // The stored recent chats are rows at once (newest first), described by one request.
    EXPECT_EQ(Rows(MemberList::Recent), Jids({"10006", "10005"}));
    ASSERT_EQ(Site().userInfo.size(), 1u);
    EXPECT_EQ(Site().userInfo[0].first, "10006,10005");
    EXPECT_EQ(h.contacts.MemberIdList(), "10006,10005");
}

// Each list request that fails is asked for again after 1, 2, 4 s …, and after a
// success the next failure waits 1 s again.
TEST_F(ContactPanelControllerTest, AFailedRequestIsRepeatedAfterAGrowingPause) {
    struct Case {
        const char* name;
        std::function<size_t(RecordedSite&)> count;
        std::function<void(RecordedSite&, bool ok)> answer;
    };
    const std::vector<Case> cases = {
        {"chat list", [](RecordedSite& s) { return s.chatLists.size(); },
         [](RecordedSite& site, bool ok) {
             site.chatLists.back()->Deliver(
                 [&](IChatListObserver& o) { o.OnChatListFinished(ok ? 0 : -100); });
         }},
        {"profile", [](RecordedSite& s) { return s.profiles.size(); },
         [](RecordedSite& site, bool ok) {
             const MyProfile profile;
             site.profiles.back()->Deliver(
                 [&](IMyProfileObserver& o) { o.OnMyProfile(ok ? 0 : 110, &profile); });
         }},
        {"search", [](RecordedSite& s) { return s.searches.size(); },
         [](RecordedSite& site, bool ok) {
             site.searches.back().second->Deliver(
                 [&](ISearchUsersObserver& o) { o.OnSearchFinished(ok ? 0 : -98); });
         }},
        {"collection", [](RecordedSite& s) { return s.collections.size(); },
         [](RecordedSite& site, bool ok) {
             site.collections.back()->Deliver(
                 [&](IGetCollectionListObserver& o) { o.OnCollectionFinished(ok ? 0 : -97); });
         }},
    };
    h.LogIn();
    for (const Case& c : cases) {
        std::vector<std::uint32_t> pauses;
        for (int failure = 0; failure < 3; ++failure) {
            c.answer(Site(), false);
            View().Pump();
            const size_t before = c.count(Site());
            const auto fired = View().FireTimers();
            ASSERT_EQ(fired.size(), 1u) << c.name;
            pauses.push_back(fired[0]);
            EXPECT_EQ(c.count(Site()), before + 1) << c.name;
        }
        c.answer(Site(), true);
        c.answer(Site(), false);
        View().Pump();
        pauses.push_back(View().FireTimers().at(0));
        EXPECT_EQ(pauses, (std::vector<std::uint32_t>{1000, 2000, 4000, 1000})) << c.name;
    }
}

TEST_F(ContactPanelControllerTest, ResultsAndRetriesOfAnEarlierLoginAreDropped) {
    h.LogIn();
    const auto firstSearch = Site().searches.back().second;
    const auto firstChatList = Site().chatLists.back();
    // Answered before the logout but not yet handled: an item and a failure to retry.
    Site().collections.back()->Deliver([](IGetCollectionListObserver& o) {
        o.OnCollectionItem("10002");
        o.OnCollectionFinished(-100);
    });
    h.LoseLogin();
    View().Pump();
    EXPECT_TRUE(Rows(MemberList::Cart).empty());
    EXPECT_TRUE(View().timers.empty());

    // Answers of the first login that come while the next one runs.
    h.LogIn();
    const size_t chatLists = Site().chatLists.size();
    firstSearch->Deliver([](ISearchUsersObserver& o) { o.OnSearchUser("10003"); });
    firstChatList->Deliver([](IChatListObserver& o) { o.OnChatListFinished(-100); });
    View().Pump();
    View().FireTimers();
    EXPECT_TRUE(Rows(MemberList::Online).empty());
    EXPECT_EQ(Site().chatLists.size(), chatLists);
    EXPECT_EQ(h.pipelineLog, (std::vector<std::string>{"start", "stop", "start"}));
}

// The requests hold their sinks past the panel: an answer that comes after the panel
// went reaches nothing (no call into the freed panel, nothing handed to the GUI thread).
TEST_F(ContactPanelControllerTest, AnswersThatComeAfterThePanelIsGoneReachNobody) {
    h.LogIn();
    const auto chatList = Site().chatLists.back();
    const auto search = Site().searches.back().second;
    const auto counters = Site().counterPolls.back();
    h.controller.reset();
    EXPECT_FALSE(chatList->Deliver([](IChatListObserver& o) { o.OnChatListFinished(-100); }));
    EXPECT_FALSE(search->Deliver([](ISearchUsersObserver& o) { o.OnSearchUser("10003"); }));
    EXPECT_FALSE(counters->Deliver([](ICountersObserver& o) { o.OnCountersChanged(); }));
    EXPECT_TRUE(View().queued.empty());
}

TEST_F(ContactPanelControllerTest, UserInfoIsAskedForPerTurnInRequestsOfAHundred) {
    h.LogIn();
    std::vector<std::string> uids;
    for (int i = 0; i < 240; ++i) {
        uids.push_back(std::to_string(20000 + i));
    }
    const size_t before = Site().userInfo.size();
    AnswerCollection(uids);
    ASSERT_EQ(Site().userInfo.size(), before + 3);
    EXPECT_EQ(Site().userInfo[before].first.substr(0, 12), "20000,20001,");
    EXPECT_EQ(
        std::count(Site().userInfo[before].first.begin(), Site().userInfo[before].first.end(), ','),
        99);
    EXPECT_EQ(Site().userInfo[before + 2].first.substr(0, 6), "20200,");
    EXPECT_EQ(View().cartCount, 240u);

    // The answer describes the rows and the contact list.
    SiteUser user;
    user.uid = "20007";
    user.name = "Lin";
    user.isOnline = 1;
    Site().userInfo[before].second->Deliver([&](IUserInfoObserver& o) { o.OnUserInfo(0, &user); });
    Site().userInfo[before].second->Deliver(
        [&](IUserInfoObserver& o) { o.OnUserInfo(-100, nullptr); });
    View().Pump();
    EXPECT_EQ(View().described, std::vector<std::string>{"20007"});
    EXPECT_EQ(h.contacts.PresenceOf(MakeJid("20007")), 1);
}

// A member whose user info failed is known by the jid alone; the chat list's record of
// it names it, whether it came to the list as a stored recent chat or from another list.
TEST_F(ContactPanelControllerTest, TheChatListNamesMembersKnownOnlyByTheirJid) {
    h.store.LastChat().Add(LastChatEntry{1, "10005", "hi"});
    h.LogIn();
    AnswerSearch({"10007"});
    for (const auto& [uids, sink] : Site().userInfo) {
        sink->Deliver([](IUserInfoObserver& o) { o.OnUserInfo(-100, nullptr); });
    }
    View().Pump();
    for (const char* uid : {"10005", "10007"}) {
        SCOPED_TRACE(uid);
        const std::string jid = MakeJid(uid);
        ASSERT_EQ(h.contacts.NameOf(jid), jid);
        SiteUser user;
        user.uid = uid;
        user.name = "Lin";
        user.isOnline = 1;
        Site().chatLists.back()->Deliver([&](IChatListObserver& o) { o.OnChatListItem(&user); });
        View().Pump();
        EXPECT_EQ(h.contacts.NameOf(jid), DescribeMember(user));
        EXPECT_EQ(h.contacts.DisplayNameOf(jid), "Lin");
        EXPECT_EQ(h.contacts.PresenceOf(jid), 1);
    }
}

TEST_F(ContactPanelControllerTest, EveryThirtySecondsPresenceCountersAndWhoIsOnline) {
    h.LogIn();
    AnswerCollection({"10002", "10003"});
    const size_t polls = Site().counterPolls.size();
    h.Advance(29000);
    EXPECT_EQ(h.presences, 0);
    h.Advance(2000);
    EXPECT_EQ(h.presences, 1);
    EXPECT_EQ(Site().counterPolls.size(), polls + 1);
    ASSERT_EQ(Site().presenceChecks.size(), 1u);
    EXPECT_EQ(Site().presenceChecks[0].first, "10002,10003");
    h.Advance(5000);
    EXPECT_EQ(h.presences, 1);

    // While the mood editor has the focus the counters are not polled.
    View().moodFocused = true;
    h.Advance(31000);
    EXPECT_EQ(h.presences, 2);
    EXPECT_EQ(Site().counterPolls.size(), polls + 1);

    // The check grays every row, then colours the members online.
    Site().presenceChecks[0].second->Deliver([](IUserPresenceObserver& o) {
        o.OnPresenceCheckBegin();
        o.OnUserOnline("10003");
        o.OnPresenceCheckFinished(0);
    });
    View().Pump();
    EXPECT_EQ(View().offlineCount, 1);
    EXPECT_EQ(View().online, std::vector<std::string>{MakeJid("10003")});
    EXPECT_EQ(h.contacts.PresenceOf(MakeJid("10002")), 6);
    EXPECT_EQ(h.contacts.PresenceOf(MakeJid("10003")), 1);
}

TEST_F(ContactPanelControllerTest, PagingAsksForThePageAndItsResultsReplaceTheList) {
    h.LogIn();
    AnswerSearch({"10002", "10003"});
    EXPECT_TRUE(View().pagingEnabled);
    Panel().Online().PreviousPage();  // page 1: nothing
    EXPECT_EQ(Site().searches.size(), 1u);

    Panel().Online().NextPage();
    EXPECT_EQ(Site().searches.back().first.page, 2);
    EXPECT_EQ(View().searchPage, 2);
    EXPECT_FALSE(View().pagingEnabled);
    EXPECT_EQ(Rows(MemberList::Online), Jids({"10002", "10003"}));  // until results come
    AnswerSearch({"10004"});
    EXPECT_EQ(Rows(MemberList::Online), Jids({"10004"}));
    EXPECT_TRUE(View().pagingEnabled);

    // An empty page past the last one leaves the list empty; "首页" goes back to 1.
    Panel().Online().NextPage();
    AnswerSearch({});
    EXPECT_TRUE(Rows(MemberList::Online).empty());
    Panel().Online().ShowSearchPage(1);
    EXPECT_EQ(Site().searches.back().first.page, 1);
    EXPECT_EQ(View().searchPage, 1);
}

TEST_F(ContactPanelControllerTest, TheMoodTextIsSentTwoToSevenSecondsAfterEditingAndNeverTwice) {
    h.LogIn();
    SiteCounters::Update([](SiteCounters& c) { c.moodText = "on the site"; });
    struct Case {
        const char* text;
        bool sent;
    };
    const std::vector<Case> cases = {
        {"  good day  ", true},  // trimmed
        {"good day", false},     // the text last sent
        {"on the site", false},  // the site's current text
        {"", false},
        {"编辑我的心情", false},  // the placeholder
        {"next day", true},
    };
    for (const Case& c : cases) {
        View().moodEditor = Utf8ToAnsi(c.text);
        const size_t before = Site().moods.size();
        Panel().Own().OnMoodFinished();
        h.Advance(1500);
        EXPECT_EQ(Site().moods.size(), before) << c.text;
        h.Advance(1000);
        EXPECT_EQ(Site().moods.size(), before + (c.sent ? 1 : 0)) << c.text;
        if (!Site().moods.empty()) {
            Site().moods.back().second->Deliver([](ISendBlogObserver& o) { o.OnBlogSent(0); });
            View().Pump();
        }
    }
    EXPECT_EQ(Site().moods[0].first, "good day");

    // While a send is under way nothing else is sent.
    View().moodEditor = "third";
    Panel().Own().OnMoodFinished();
    h.Advance(2500);
    View().moodEditor = "fourth";
    Panel().Own().OnMoodFinished();
    h.Advance(2500);
    EXPECT_EQ(Site().moods.back().first, "third");
    // For 30 s after a send the counters leave the member's own text shown.
    Site().counterPolls.back()->Deliver([](ICountersObserver& o) { o.OnCountersChanged(); });
    View().Pump();
    EXPECT_EQ(View().moodShown, "");
}

TEST_F(ContactPanelControllerTest, ChatsOpenAllowedOnlyForRecentPartnersOrVerifiedMembers) {
    h.LogIn();
    Panel().Recent().OnChatActivity(MakeJid("10009"));
    EXPECT_EQ(Site().chatListChanges, (std::vector<std::pair<std::string, int>>{{"10009", 1}}));
    EXPECT_EQ(Rows(MemberList::Recent).front(), MakeJid("10009"));
    Panel().Recent().OnChatActivity(MakeJid("8888"));
    Panel().Recent().OnChatActivity(IM_HOST);
    EXPECT_EQ(Rows(MemberList::Recent).size(), 1u);

    Panel().OpenChat(MemberList::Online, MakeJid("10009"));  // a recent partner
    Panel().OpenChat(MemberList::Cart, MakeJid("10010"));
    Panel().OpenChat(MemberList::Recent, MakeJid("10011"));
    MyProfile verified;
    verified.hasMobile = true;
    Site().profiles.back()->Deliver([&](IMyProfileObserver& o) { o.OnMyProfile(0, &verified); });
    View().Pump();
    Panel().OpenChat(MemberList::Cart, MakeJid("10010"));
    EXPECT_EQ(h.focused, (std::vector<std::pair<std::string, bool>>{{MakeJid("10009"), true},
                                                                    {MakeJid("10010"), false},
                                                                    {MakeJid("10011"), true},
                                                                    {MakeJid("10010"), true}}));
}

TEST_F(ContactPanelControllerTest, AnOpenChatRequestThatWaitedIsServedOnceThePanelIsUp) {
    h.pendingOpenChat.Set("10020");
    h.flow->TakeResult(true, kConnLoggedIn);
    h.controller->OnLoginReady();
    EXPECT_TRUE(h.openedChats.empty());
    EXPECT_FALSE(h.pendingOpenChat.Pending());
    View().Pump();
    EXPECT_EQ(h.openedChats, std::vector<std::string>{"10020"});
    EXPECT_EQ(Rows(MemberList::Recent).front(), MakeJid("10020"));
}

TEST_F(ContactPanelControllerTest, RemarksAreStoredAndARemovedRecentChatLeavesTheSite) {
    h.LogIn();
    Panel().Recent().OnChatActivity(MakeJid("10009"));
    View().remarkAnswer = "老同学";
    Panel().Members().ChangeRemark(MakeJid("10009"), "row text");
    EXPECT_EQ(View().askedRemarkFor, "row text");
    EXPECT_EQ(View().remarks[MakeJid("10009")], "老同学");
    EXPECT_EQ(h.contacts.DisplayNameOf(MakeJid("10009")), "老同学");
    View().remarkAnswer = "";
    Panel().Members().ChangeRemark(MakeJid("10009"), "老同学");
    EXPECT_EQ(View().remarks[MakeJid("10009")], "");

    View().confirmAnswer = false;
    Panel().Recent().Remove(MakeJid("10009"));
    EXPECT_EQ(Rows(MemberList::Recent).size(), 1u);
    View().confirmAnswer = true;
    Panel().Recent().Remove(MakeJid("10009"));
    EXPECT_TRUE(Rows(MemberList::Recent).empty());
    EXPECT_FALSE(Panel().Recent().Has(MakeJid("10009")));
    EXPECT_EQ(Site().chatListChanges.back(), std::make_pair(std::string("10009"), 2));
}

// The session's chat activity reaches the panel on the GUI thread: a burst of mail from
// another thread moves each member up once, in the order of the latest mail, with one
// scheduled call instead of one per mail; without a panel it reaches nobody.
TEST_F(ContactPanelControllerTest, ABurstOfChatActivityMovesEachPeerUpOnceInOneCall) {
    h.LogIn();
    std::vector<std::function<void()>> scheduled;
    h.chatActivity.SetGuiPoster(
        [&scheduled](std::function<void()> call) { scheduled.push_back(std::move(call)); });
    const std::string a = MakeJid("10021"), b = MakeJid("10022"), c = MakeJid("10023");
    std::thread pipeline([&] {
        for (int i = 0; i < 500; ++i) {
            h.chatActivity.PostChatActivity(i % 2 == 0 ? a : b);
        }
        h.chatActivity.PostChatActivity(c);
        h.chatActivity.PostChatActivity(a);
    });
    pipeline.join();
    ASSERT_EQ(scheduled.size(), 1u);
    scheduled.front()();
    EXPECT_EQ(Rows(MemberList::Recent), (std::vector<std::string>{a, c, b}));
    EXPECT_EQ(Site().chatListChanges.size(), 3u);

    h.controller.reset();
    h.chatActivity.PostChatActivity(b);
    ASSERT_EQ(scheduled.size(), 2u);
    scheduled.back()();  // no panel: nothing to move, nothing touched
}

TEST_F(ContactPanelControllerTest, TheProfileLineShowsNickSexAndDetailsAndGoesToTheTrayTip) {
    struct Case {
        const char* nickname;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"张三(男,27,四川,成都)", "张三(男,27,四川,成都)"},
        {"小美(女,24,上海,上海)", "小美(女,24,上海,上海)"},
        {"阿明", "阿明(女)"},  // no "," and no sex: the line still closes
    };
    for (const Case& c : cases) {
        Panel().Own().OnOwnProfile(Utf8ToAnsi(c.nickname));
        EXPECT_EQ(AnsiToUtf8(View().profileLine), c.line);
        EXPECT_EQ(AnsiToUtf8(h.mainWnd.tip), std::string("10001 ") + c.line);
    }
}

}  // namespace
