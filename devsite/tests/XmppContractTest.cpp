// The XMPP side: members log in with the digest of their site password, carry their
// nickname in the vCard, and receive the system account's notices, among them the
// new-mail notice after every email.sendEmail.
#include <gloox/client.h>
#include <gloox/connectionlistener.h>
#include <gloox/vcard.h>
#include <gloox/vcardhandler.h>
#include <gloox/vcardmanager.h>
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <fstream>

#include "common/AgeFromBirthDate.h"
#include "common/Base64.h"
#include "common/Hosts.h"
#include "common/Md5Hex.h"
#include "devsite/MemberSeeder.h"
#include "devsite/Notice.h"
#include "devsite/ProsodyServer.h"
#include "devsite/tests/SiteTestSupport.h"

namespace {

using std::chrono::seconds;

// The text of a notice as the client decodes it: Base64, then UTF-8 without its BOM.
std::string Decoded(const XmppMessage& message, bool* hadByteOrderMark = nullptr) {
    // rfind with position 0 tests for a prefix only. The three BOM bytes are cut off when present.
    std::string text = Base64Decode(message.body);
    const bool bom = text.rfind("\xEF\xBB\xBF", 0) == 0;
    if (hadByteOrderMark) {
        *hadByteOrderMark = bom;
    }
    return bom ? text.substr(3) : text;
}

TEST(XmppContract, SendEmailNotifiesTheRecipientFromTheSystemAccount) {
    // The recipient logs in before the send, so the notice arrives on a live session.
    const auto recipient = Site().LoginMember(10032, kMemberPassword);
    ASSERT_TRUE(recipient);
    // The sender signs as 10031. err_code is compared as a string.
    ASSERT_EQ(RestJson("email.sendEmail",
                       {{"to_usr_id", "10032"},
                        {"content", "在吗?"},
                        {"consumption_model", "2"},
                        {"with_resource", "30-desktop_10031"}},
                       10031, kMemberPassword)["err_code"]
                  .asString(),
              "0");
    const auto notice = recipient->NextMessage(seconds(5));
    ASSERT_TRUE(notice);
    // The sender is the system account's bare address, with no resource.
    EXPECT_EQ(notice->from, std::string(SYSTEM_MEMBER_ID) + "@" + IM_HOST);
    bool bom = false;
    const std::string text = Decoded(*notice, &bom);
    EXPECT_NE(text.find(kSendEmailMarker), std::string::npos) << text;
    EXPECT_TRUE(bom);
}

TEST(XmppContract, EveryBoundSessionIsStampedWithItsTime) {
    // Seconds since the epoch, the unit the stamp file is compared in, allowing 1 s earlier and 10
    // s later.
    const double before =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    ASSERT_TRUE(Site().LoginMember(10034, kMemberPassword));
    std::ifstream binds(Site().Site().DataDir() + "/" + kBindStampFile);
    double stamp = 0;
    std::string address;
    bool found = false;
    // Each line holds a stamp and an address. The loop stops at the first line for this member's
    // full address with resource "test".
    while (!found && binds >> stamp >> address) {
        found = address == std::string("10034@") + IM_HOST + "/test";
    }
    ASSERT_TRUE(found);
    EXPECT_GE(stamp, before - 1);
    EXPECT_LT(stamp, before + 10);
}

TEST(XmppContract, WrongPasswordsCannotLogIn) {
    // The wrong password must fail within 3 s instead of hanging.
    EXPECT_FALSE(Site().LoginMember(10033, "wrong", std::chrono::milliseconds(3000)));
    // The site password itself is not the XMPP password; its digest is.
    XmppSession plain(Site().XmppPort(), "10033", kMemberPassword, "test");
    EXPECT_FALSE(plain.Start(std::chrono::milliseconds(3000)));
}

TEST(XmppContract, AdminEndpointPushesNoticesSetsPresenceAndAddsMail) {
    const auto member = Site().LoginMember(10034, kMemberPassword);
    ASSERT_TRUE(member);
    httplib::Client admin("127.0.0.1", Site().HttpPort());
    const std::string html = "<!---msg_type=online_note---><p>你的好友上线了</p>";
    // With bom "0" the notice body holds the html exactly, with no BOM in front.
    auto answer = admin.Post("/_admin/notice",
                             httplib::Params{{"to", "10034"}, {"html", html}, {"bom", "0"}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    auto notice = member->NextMessage(seconds(5));
    ASSERT_TRUE(notice);
    bool bom = true;
    EXPECT_EQ(Decoded(*notice, &bom), html);
    EXPECT_FALSE(bom);

    // One admin call both pushes the new-mail notice and stores mail that email.getOfflineMessage
    // returns under the sender's id.
    answer = admin.Post(
        "/_admin/mail",
        httplib::Params{{"from", "10035"}, {"to", "10034"}, {"content", "管理员加的信"}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    notice = member->NextMessage(seconds(5));
    ASSERT_TRUE(notice);
    EXPECT_NE(Decoded(*notice).find(kSendEmailMarker), std::string::npos);
    EXPECT_EQ(RestJson("email.getOfflineMessage", {}, 10034, kMemberPassword)["10035"][0]["content"]
                  .asString(),
              "管理员加的信");

    // Online goes to "1", then back to "0". checkOnlineUser is called anonymously and lists 10036
    // only while it is online.
    for (const char* online : {"1", "0"}) {
        answer =
            admin.Post("/_admin/presence", httplib::Params{{"uid", "10036"}, {"online", online}});
        ASSERT_TRUE(answer);
        EXPECT_EQ(RestJson("account.checkOnlineUser", {{"uids", "10036"}})["uids"].asString(),
                  online == std::string("1") ? "10036" : "");
    }
    // A notice to an unknown member is refused with 400.
    answer = admin.Post("/_admin/notice", httplib::Params{{"to", "99999"}, {"html", "x"}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
}

// Fetches the member's own vCard the way the client does after login.
class OwnVCard : public gloox::ConnectionListener, public gloox::VCardHandler {
public:
    // Logs in with the full address under resource "test" and the password digest. TLS is
    // disabled, so the stream stays plain to the local port.
    OwnVCard(int port, const std::string& uid, const std::string& digest)
        : client_(gloox::JID(uid + "@" + IM_HOST + "/test"), digest), manager_(&client_) {
        client_.setServer("127.0.0.1");
        client_.setPort(port);
        client_.setTls(gloox::TLSDisabled);
        client_.registerConnectionListener(this);
    }
    // connect(false) returns without blocking. recv waits up to 10000 µs per pass, and the loop
    // ends on a vCard, a disconnect, an error or after 5 s. A failed run returns an empty
    // nickname.
    std::string Nickname() {
        if (!client_.connect(false)) {
            return {};
        }
        const auto deadline = std::chrono::steady_clock::now() + seconds(5);
        while (!done_ && std::chrono::steady_clock::now() < deadline &&
               client_.recv(10000) == gloox::ConnNoError) {
        }
        client_.disconnect();
        return nickname_;
    }
    // The fetch starts only after login and asks for the member's own bare address.
    void onConnect() override { manager_.fetchVCard(client_.jid().bareJID(), this); }
    // Setting done_ on disconnect also ends the wait when login fails.
    void onDisconnect(gloox::ConnectionError) override { done_ = true; }
    bool onTLSConnect(const gloox::CertInfo&) override { return false; }
    void handleVCard(const gloox::JID&, const gloox::VCard* vcard) override {
        // gloox 1.0 keeps the vCard with its stanza: the handler must not delete it.
        nickname_ = vcard ? vcard->nickname() : "";
        done_ = true;
    }
    // Nothing to do here, because only a fetch is requested.
    void handleVCardResult(VCardContext, const gloox::JID&, gloox::StanzaError) override {}

private:
    gloox::Client client_;
    gloox::VCardManager manager_;
    std::string nickname_;
    bool done_ = false;
};

TEST(XmppContract, OwnVCardCarriesTheDescribedNickname) {
    // The expected nickname is the demo member's name followed by a parenthesised list: a fixed
    // marker, the age derived from the birthday, the province and the city, separated by commas.
    const Member demo = *Site().Site().Database().FindMember(DemoAccount::kUid);
    OwnVCard vcard(Site().XmppPort(), "10001", Md5Hex(DemoAccount::kPassword));
    EXPECT_EQ(vcard.Nickname(), demo.name + "(男," +
                                    std::to_string(AgeFromBirthDate(demo.birthday)) + "," +
                                    demo.province + "," + demo.city + ")");
}

}  // namespace
