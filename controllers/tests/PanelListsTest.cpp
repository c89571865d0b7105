// Each of the contact panel's lists alone over the shared members, the recording view and
// the recorded site: a login starts its own request and no other, the answer fills its
// rows and makes its members contacts, and a new session drops the answers of the earlier
// one, handled or not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Jid.h"
#include "controllers/CartController.h"
#include "controllers/OnlineListController.h"
#include "controllers/PanelMembers.h"
#include "controllers/RecentChatsController.h"
#include "controllers/tests/ContactPanelHarness.h"

namespace {

using Uids = std::vector<std::string>;

template <class List>
struct ListOf;

template <>
struct ListOf<OnlineListController> {
    static constexpr MemberList kList = MemberList::Online;
    static size_t Requests(RecordedSite& site) { return site.searches.size(); }
    static bool Answer(RecordedSite& site, const Uids& uids) {
        return site.searches.back().second->Deliver([&](ISearchUsersObserver& o) {
            for (const std::string& uid : uids) {
                o.OnSearchUser(uid);
            }
            o.OnSearchFinished(0);
        });
    }
};

template <>
struct ListOf<CartController> {
    static constexpr MemberList kList = MemberList::Cart;
    static size_t Requests(RecordedSite& site) { return site.collections.size(); }
    static bool Answer(RecordedSite& site, const Uids& uids) {
        return site.collections.back()->Deliver([&](IGetCollectionListObserver& o) {
            for (const std::string& uid : uids) {
                o.OnCollectionItem(uid);
            }
            o.OnCollectionFinished(0);
        });
    }
};

template <>
struct ListOf<RecentChatsController> {
    static constexpr MemberList kList = MemberList::Recent;
    static size_t Requests(RecordedSite& site) { return site.chatLists.size(); }
    static bool Answer(RecordedSite& site, const Uids& uids) {
        return site.chatLists.back()->Deliver([&](IChatListObserver& o) {
            for (const std::string& uid : uids) {
                SiteUser user;
                user.uid = uid;
                user.name = "member " + uid;
                o.OnChatListItem(&user);
            }
            o.OnChatListFinished(0);
        });
    }
};

template <class List>
class PanelListTest : public testing::Test {
protected:
    void LogIn() {
        list.NewSession();
        list.OnLoginReady();
        h.view.Pump();
    }
    std::vector<std::string>& Rows() { return h.view.rows[ListOf<List>::kList]; }

    // Its own panel stays logged out: the site's requests are this list's.
    ContactPanelHarness h;
    const ContactPanelContext context = h.Context();
    PanelMembers members{context, h.view};
    List list{context, h.view, members};
};

using Lists = testing::Types<OnlineListController, CartController, RecentChatsController>;
TYPED_TEST_SUITE(PanelListTest, Lists);

TYPED_TEST(PanelListTest, ItsOwnRequestFillsItsRowsAndAnEarlierSessionIsDropped) {
    using L = ListOf<TypeParam>;
    RecordedSite& site = this->h.site;
    this->LogIn();
    ASSERT_EQ(L::Requests(site), 1u);
    EXPECT_EQ(site.searches.size() + site.collections.size() + site.chatLists.size(), 1u);

    ASSERT_TRUE(L::Answer(site, {"10002", "10003"}));
    this->h.view.Pump();
    EXPECT_EQ(this->Rows(), (std::vector<std::string>{MakeJid("10002"), MakeJid("10003")}));
    EXPECT_EQ(this->h.contacts.MemberIdList(), "10002,10003");

    // Answered, not yet handled, when the login is lost.
    ASSERT_TRUE(L::Answer(site, {"10004"}));
    this->list.NewSession();
    this->list.OnLoginLost();
    this->h.view.Pump();
    EXPECT_TRUE(this->Rows().empty());
    EXPECT_FALSE(L::Answer(site, {"10005"}));

    this->LogIn();
    ASSERT_EQ(L::Requests(site), 2u);
    ASSERT_TRUE(L::Answer(site, {"10006"}));
    this->h.view.Pump();
    EXPECT_EQ(this->Rows(), std::vector<std::string>{MakeJid("10006")});
}

}  // namespace
