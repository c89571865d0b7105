// The IM session against the site stand-in's prosody on loopback: login with the
// password digest, the own nickname, every failure code of the login thread, the server
// walk, cancel and logout, stanza hand-over, proxies, and the protocol log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "common/Hosts.h"
#include "common/Md5Hex.h"
#include "common/TextConv.h"
#include "controllers/ClientLoginStepsFor.h"
#include "devsite/Notice.h"
#include "devsite/ProgramFolderWriter.h"
#include "im/CIM.h"
#include "im/ErrorText.h"
#include "im/GlooxCodes.h"
#include "platform/HostMap.h"
#include "settings/AppSettings.h"
#include "settings/ServerList.h"
#include "tests/integration/CimTestSupport.h"
#include "tests/integration/DevSiteSuite.h"
#include "tests/support/TextFile.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;

// Integration tests that drive a CIM client against the test site's XMPP server on loopback. Most
// tests read the outcome the login thread reports to a RecordingWindow, a success flag with a
// code, along with its status lines and profile nickname. SetUp clears the identity and proxy
// fields of the AppSettings singleton and loads a server list, and TearDown restores the site's
// host map, so each test starts from the same shared state. Tests that need a bad, stuck or
// hostile path reroute a host through UseMap to a loopback server, relay or proxy before building
// the CIM. kWait bounds every wait for a reported result.
constexpr auto kWait = 5s;
constexpr const char* kPassword = "123456";  // every seeded member's site password

// Builds the login name of a seeded member from its id: 10002 gives "m10002@" plus the site's
// domain. Tests pair it with the same number as memberId.
std::string Email(int uid) {
    return "m" + std::to_string(uid) + "@veloria.com";
}

// Fixture over DevSiteSuite, whose site_ supplies the folder, ports and database used below.
// AppSettings and ServerList are process-wide singletons, so every test resets them here rather
// than depending on test order.
class CimLoginTest : public DevSiteSuite {
protected:
    // Clears the user name, member id and every proxy field, so values set by UseProxy or a case
    // loop cannot leak into the next test. The server list is loaded from no-update.ini, and the
    // server-walk tests replace it with their own file.
    void SetUp() override {
        AppSettings& settings = AppSettings::Instance();
        settings.userName.clear();
        settings.memberId.clear();
        settings.useProxy = 0;
        settings.proxyType = 0;
        settings.proxyServer.clear();
        settings.proxyPort = 0;
        settings.proxyUserName.clear();
        settings.proxyPassword.clear();
        ServerList::Instance().Load(site_->Folder() + "no-update.ini");
    }
    // Restores the site's own host map after each test, because UseMap points a process-wide
    // environment variable at a test-specific file.
    void TearDown() override { UseMap(""); }

    // The saved settings of a member who logs in through the test's proxy with a password.
    static void UseProxy(const TunnelProxy& proxy, int type, int member) {
        AppSettings& settings = AppSettings::Instance();
        settings.useProxy = 1;
        settings.proxyType = type;
        settings.proxyServer = "127.0.0.1";
        settings.proxyPort = proxy.Port();
        settings.proxyUserName = "alice";
        settings.proxyPassword = "s3cret";
        // Member id and user name are set to the same member, so the stored id matches the login
        // name.
        settings.memberId = std::to_string(member);
        settings.userName = Email(member);
    }

    // Points the host map at a file with `lines` in front of the stand-in's own entries
    // (the first match wins); "" restores the stand-in's map.
    static void UseMap(const std::string& lines) {
        // An empty argument keeps hosts.map. Otherwise the test lines are written to cim-hosts.map
        // ahead of HostMapText for the site's ports. A line rerouting the login host to a closed
        // port then wins, while every other host still resolves to the site.
        std::string path = site_->Folder() + "hosts.map";
        if (!lines.empty()) {
            path = site_->Folder() + "cim-hosts.map";
            WriteText(path, lines + HostMapText(site_->HttpPort(), site_->XmppPort()));
        }
        // The variable is overwritten (third argument 1), and HostMap::Reload is called afterwards
        // so the map is read from the new path.
        setenv("LUMORA_HOST_MAP", path.c_str(), 1);
        HostMap::Reload();
    }

    // Waits up to kWait for the next (success, code) pair. An empty optional means nothing came in
    // time, and it compares unequal to any expected pair.
    static std::optional<std::pair<bool, int>> Result(RecordingWindow& ui) {
        return ui.results.Next(kWait);
    }
    // Logs out and checks the disconnect comes back as 17 and the thread ends.
    static void LogOut(CIM& cim, RecordingWindow& ui) {
        // An ASSERT failure here returns only from this helper. The test itself goes on and fails
        // on its own later checks.
        ASSERT_TRUE(cim.Logout());
        EXPECT_EQ(Result(ui), std::make_pair(false, kConnUserDisconnected));
        EXPECT_TRUE(cim.WaitForLoginThread(5000));
    }
};

// Short timeouts for tests that expect failures: a 400 ms login time-out and a 1000 ms
// reachability limit keep each failing case well under kWait.
const CimOptions kQuick = [] {
    CimOptions options;
    options.loginTimeoutMs = 400;
    options.reachTimeoutMs = 1000;
    return options;
}();

}  // namespace

// prosody holds the MD5 hex digest of the site password: a login with the typed password
// succeeds only because the digest is what reaches the server.
TEST_F(CimLoginTest, LoginLooksUpTheIdSendsTheDigestAndReportsTheNickname) {
    // The login steps read the AppSettings singleton, which is why tests set memberId and userName
    // before building or starting a CIM.
    CIM cim(ClientLoginStepsFor(AppSettings::Instance()));
    RecordingWindow ui;
    // SetUp left memberId empty, so the id must be looked up; the final check expects "10002".
    ASSERT_TRUE(cim.StartLogin(Email(10002), &ui, kPassword));
    EXPECT_EQ(Result(ui), std::make_pair(true, kConnLoggedIn));
    const std::optional<std::string> nickname = ui.profiles.Next(kWait);
    ASSERT_TRUE(nickname.has_value());
    const std::optional<Member> member = site_->Site().Database().FindMember(10002);
    ASSERT_TRUE(member.has_value());
    // rfind from position 0 is a prefix test: a member whose database name is X must get a
    // nickname starting with "X(".
    EXPECT_EQ(nickname->rfind(member->name + "(", 0), 0u) << *nickname;
    // OwnNickname is in the ANSI encoding, so it is converted to UTF-8 before comparing it with
    // the reported profile text.
    EXPECT_EQ(AnsiToUtf8(cim.OwnNickname()), *nickname);
    EXPECT_EQ(AppSettings::Instance().memberId, "10002");
    LogOut(cim, ui);
    EXPECT_FALSE(cim.Logout());  // already asked
    // A clean login followed by a logout produces no status lines at all.
    EXPECT_TRUE(ui.statuses.All().empty());
}

// The stand-in's prosody offers no TLS: the trusted CAs are never read, as reading and
// parsing a system bundle costs a large part of the login.
TEST_F(CimLoginTest, APlainServerNeverLoadsTheTrustedCas) {
    CimOptions options;
    // A copy of the system CA bundle is placed in the site folder, so FileOpenWatch watches opens
    // of exactly the path the CIM is given.
    options.caFile = site_->Folder() + "cim-cas.pem";
    WriteText(options.caFile, ReadText("/etc/ssl/certs/ca-certificates.crt"));
    const FileOpenWatch caReads(options.caFile);
    // Watching() must be true; otherwise the final Opened() check could pass without having
    // observed anything.
    ASSERT_TRUE(caReads.Watching());
    CIM cim(ClientLoginStepsFor(AppSettings::Instance()), {}, options);
    RecordingWindow ui;
    ASSERT_TRUE(cim.StartLogin(Email(10002), &ui, kPassword));
    EXPECT_EQ(Result(ui), std::make_pair(true, kConnLoggedIn));
    LogOut(cim, ui);
    EXPECT_FALSE(caReads.Opened());
}

TEST_F(CimLoginTest, FailuresOfTheLoginThreadComeBackWithTheirCodesAndTexts) {
    // Accepts connections and reads until the client closes, never answering, which gives the
    // server-silent case.
    LoopbackServer silent([](int fd) { LoopbackServer::ReadToClose(fd); });
    // Nothing listens on this port, so a connect to it is refused.
    const int closed = LoopbackServer::ClosedPort();
    // Prefix of a map line that reroutes the login host's port 80 to a loopback port appended per
    // case.
    const std::string login = std::string(IM_LOGIN_HOST) + ":80 = 127.0.0.1:";
    struct Case {
        const char* name;
        std::string map;
        std::string userName;
        std::string memberId;
        std::string password;
        int code;
        std::vector<std::string> statuses;
    };
    // Each case gives the map, the identity, the password, the expected code and the exact status
    // lines. An empty map keeps the site's server, so the first two cases fail at authentication.
    // The unknown name has no stored id, so its lookup fails with a status line.
    const std::vector<Case> cases = {
        {"wrong password", "", Email(10003), "10003", "wrong", kConnAuthenticationFailed, {}},
        {"unknown login name",
         "",
         "nobody@veloria.com",
         "",
         kPassword,
         kConnAuthenticationFailed,
         {"无效的用户名!"}},
        {"login host unreachable",
         login + std::to_string(closed) + "\n",
         Email(10003),
         "10003",
         kPassword,
         kConnUnreachable,
         {"无法连接,请确认是否被防火墙阻止!"}},
        {"server silent",
         login + std::to_string(silent.Port()) + "\n",
         Email(10003),
         "10003",
         kPassword,
         kConnLoginTimeout,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseMap(c.map);
        // A fresh CIM and window for each case, so a late report from one case cannot be read by
        // the next.
        CIM cim(ClientLoginStepsFor(AppSettings::Instance()), {}, kQuick);
        RecordingWindow ui;
        AppSettings::Instance().userName = c.userName;
        AppSettings::Instance().memberId = c.memberId;
        ASSERT_TRUE(cim.StartLogin(c.userName, &ui, c.password));
        EXPECT_EQ(Result(ui), std::make_pair(false, c.code));
        EXPECT_TRUE(cim.WaitForLoginThread(5000));
        EXPECT_EQ(ui.statuses.All(), c.statuses);
        // Each attempt yields exactly one result: nothing more arrives within 100 ms after the
        // thread has ended.
        EXPECT_FALSE(ui.results.Next(100ms).has_value());
    }
    // The time-out text is compared in the ANSI encoding that ErrorText returns.
    EXPECT_EQ(ErrorText(kConnLoginTimeout), Utf8ToAnsi("登录超时!"));
}

// Each attempt takes the next server of the list; a refused port is reported as 9.
TEST_F(CimLoginTest, AttemptsWalkTheServerListAndWrapAround) {
    const std::string updateIni = site_->Folder() + "cim-update.ini";
    // Adds one server after the built-in one, and the map below sends it to a closed port.
    WriteText(updateIni, "[newserver]\nserver0=alt.veloria.com:5333\n");
    ServerList::Instance().Load(updateIni);
    UseMap("alt.veloria.com:5333 = 127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()) +
           "\n");
    CIM cim(ClientLoginStepsFor(AppSettings::Instance()), {}, kQuick);
    RecordingWindow ui;
    AppSettings::Instance().memberId = "10004";
    AppSettings::Instance().userName = Email(10004);

    // First attempt: the built-in server, which logs in.
    ASSERT_TRUE(cim.StartLogin(Email(10004), &ui, kPassword));
    EXPECT_EQ(Result(ui), std::make_pair(true, kConnLoggedIn));
    LogOut(cim, ui);
    // Second attempt: the added server, whose closed port is reported as kConnRefused.
    ASSERT_TRUE(cim.StartLogin(Email(10004), &ui, kPassword));
    EXPECT_EQ(Result(ui), std::make_pair(false, kConnRefused));
    EXPECT_TRUE(cim.WaitForLoginThread(5000));
    // Third attempt: the walk wraps back to the built-in server and logs in again.
    ASSERT_TRUE(cim.StartLogin(Email(10004), &ui, kPassword));
    EXPECT_EQ(Result(ui), std::make_pair(true, kConnLoggedIn));
    LogOut(cim, ui);
}

// The picked server drops the handshake (a listener with a full accept queue): the connect
// ends at the login time-out with 100, or at once when a logout, a cancel or the end of
// the session asks it to, instead of waiting the system's two minutes.
TEST_F(CimLoginTest, AStuckConnectEndsAtTheTimeOutOrWhenStopped) {
    LoopbackServer::Stuck stuck;
    const std::string updateIni = site_->Folder() + "cim-update.ini";
    WriteText(updateIni, "[newserver]\nserver0=alt.veloria.com:5333\n");
    UseMap("alt.veloria.com:5333 = 127.0.0.1:" + std::to_string(stuck.Port()) + "\n");
    AppSettings::Instance().memberId = "10009";
    AppSettings::Instance().userName = Email(10009);
    // The next login picks the stuck server (the built-in one comes first in the list).
    auto nextServerStuck = [&updateIni] {
        ServerList::Instance().Load(updateIni);
        std::string host;
        int port = 0;
        // The pick result is thrown away. The call only advances the list past the built-in
        // server, so the next login's pick lands on the stuck server.
        PickServer(host, port);
    };
    // Every stop must finish within 3 s, far below the system's connect timeout.
    constexpr auto kBound = 3s;
    // patient sets a 60 s login time-out, so only the stop can end these attempts. A cancel grace
    // of 0 lets a cancel act at once.
    CimOptions patient = kQuick;
    patient.loginTimeoutMs = 60000;
    patient.cancelGraceMs = 0;

    {
        SCOPED_TRACE("login time-out");
        nextServerStuck();
        CIM cim(ClientLoginStepsFor(AppSettings::Instance()), {}, kQuick);
        RecordingWindow ui;
        const auto start = steady_clock::now();
        ASSERT_TRUE(cim.StartLogin(Email(10009), &ui, kPassword));
        EXPECT_EQ(Result(ui), std::make_pair(false, kConnLoginTimeout));
        EXPECT_TRUE(cim.WaitForLoginThread(5000));
        const auto waited = steady_clock::now() - start;
        // At least the 400 ms time-out must have passed, with 10 ms of slack.
        EXPECT_GE(waited, std::chrono::milliseconds(kQuick.loginTimeoutMs - 10));
        EXPECT_LT(waited, kBound);
        EXPECT_FALSE(ui.results.Next(100ms).has_value());
    }
    {
        SCOPED_TRACE("logout");
        nextServerStuck();
        CIM cim(ClientLoginStepsFor(AppSettings::Instance()), {}, patient);
        RecordingWindow ui;
        ASSERT_TRUE(cim.StartLogin(Email(10009), &ui, kPassword));
        // Logout is accepted once the connection is being built.
        const auto limit = steady_clock::now() + kWait;
        // Logout is retried every 10 ms, for up to kWait, until it is accepted, because an early
        // call returns false.
        while (!cim.Logout() && steady_clock::now() < limit) {
            std::this_thread::sleep_for(10ms);
        }
        // Timing starts once Logout is accepted, so it measures only the stop.
        const auto start = steady_clock::now();
        EXPECT_EQ(ui.results.Next(kBound), std::make_pair(false, kConnUserDisconnected));
        EXPECT_TRUE(cim.WaitForLoginThread(3000));
        EXPECT_LT(steady_clock::now() - start, kBound);
    }
    {
        SCOPED_TRACE("cancel");
        nextServerStuck();
        CIM cim(ClientLoginStepsFor(AppSettings::Instance()), {}, patient);
        RecordingWindow ui;
        ASSERT_TRUE(cim.StartLogin(Email(10009), &ui, kPassword));
        // The 300 ms pause gives the attempt time to reach the connect before the cancel.
        std::this_thread::sleep_for(300ms);
        const auto start = steady_clock::now();
        EXPECT_TRUE(cim.CancelLogin());
        EXPECT_TRUE(cim.WaitForLoginThread(3000));
        EXPECT_LT(steady_clock::now() - start, kBound);
        EXPECT_FALSE(ui.results.Next(100ms).has_value());  // a stopped attempt reports nothing
    }
    {
        SCOPED_TRACE("end of the session");
        nextServerStuck();
        // Built on the heap so that reset() can destroy it mid-connect. The destructor must end
        // the attempt within kBound and report nothing.
        auto cim = std::make_unique<CIM>(ClientLoginStepsFor(AppSettings::Instance()),
                                         std::string(), patient);
        RecordingWindow ui;
        ASSERT_TRUE(cim->StartLogin(Email(10009), &ui, kPassword));
        std::this_thread::sleep_for(300ms);
        const auto start = steady_clock::now();
        cim.reset();
        EXPECT_LT(steady_clock::now() - start, kBound);
        EXPECT_FALSE(ui.results.Next(100ms).has_value());
    }
}

// Changing the user name drops the stored member id, so it is looked up again.
TEST_F(CimLoginTest, ANewUserNameIsLookedUpAgain) {
    // The stored id belongs to 10005 but the login is for 10006. Only a fresh lookup yields the
    // memberId "10006" checked below.
    AppSettings::Instance().userName = Email(10005);
    AppSettings::Instance().memberId = "10005";
    CIM cim(ClientLoginStepsFor(AppSettings::Instance()), {}, kQuick);
    RecordingWindow ui;
    ASSERT_TRUE(cim.StartLogin(Email(10006), &ui, kPassword));
    EXPECT_EQ(Result(ui), std::make_pair(true, kConnLoggedIn));
    EXPECT_EQ(AppSettings::Instance().memberId, "10006");
    LogOut(cim, ui);
}

TEST_F(CimLoginTest, CancelWaitsOutTheGraceThenStopsAtMostOncePerRepeatTime) {
    // With a 600 ms grace, a cancel within 600 ms of the start is refused. With a 1500 ms repeat
    // time, after one accepted cancel the next is refused until 1500 ms have passed.
    CimOptions options = kQuick;
    options.cancelGraceMs = 600;
    // Long enough that the disconnect and the quiet wait below fit inside it on a loaded
    // machine.
    options.cancelRepeatMs = 1500;
    CIM cim(ClientLoginStepsFor(AppSettings::Instance()), {}, options);
    RecordingWindow ui;
    AppSettings::Instance().memberId = "10007";
    AppSettings::Instance().userName = Email(10007);
    ASSERT_TRUE(cim.StartLogin(Email(10007), &ui, kPassword));
    // Made right after StartLogin, inside the grace, so it returns false and the login still
    // succeeds.
    EXPECT_FALSE(cim.CancelLogin());
    EXPECT_EQ(Result(ui), std::make_pair(true, kConnLoggedIn));
    EXPECT_FALSE(cim.WaitForLoginThread(200));  // still connected: the cancel did nothing

    // After 700 ms the 600 ms grace has run out, so the next cancel is accepted and disconnects
    // the live session.
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(cim.CancelLogin());
    EXPECT_TRUE(cim.WaitForLoginThread(5000));         // disconnected and ended
    EXPECT_FALSE(ui.results.Next(200ms).has_value());  // a stopped attempt reports nothing
    EXPECT_FALSE(cim.CancelLogin());
    // 1550 ms exceeds the 1500 ms repeat time measured from the accepted cancel, so a cancel is
    // accepted again even though no login is running.
    std::this_thread::sleep_for(1550ms);
    EXPECT_TRUE(cim.CancelLogin());
}

// A new login stops the running one: only the new attempt reports.
TEST_F(CimLoginTest, ANewLoginSupersedesTheRunningOne) {
    CIM cim(ClientLoginStepsFor(AppSettings::Instance()), {}, kQuick);
    RecordingWindow first;
    RecordingWindow second;
    AppSettings::Instance().memberId = "10008";
    AppSettings::Instance().userName = Email(10008);
    // The second StartLogin runs on the same CIM while the first session is up. The first window
    // must get nothing more, not even a disconnect.
    ASSERT_TRUE(cim.StartLogin(Email(10008), &first, kPassword));
    EXPECT_EQ(Result(first), std::make_pair(true, kConnLoggedIn));
    ASSERT_TRUE(cim.StartLogin(Email(10008), &second, kPassword));
    EXPECT_EQ(Result(second), std::make_pair(true, kConnLoggedIn));
    LogOut(cim, second);
    EXPECT_FALSE(first.results.Next(100ms).has_value());
}

// prosody ends the older of two sessions with one resource with a stream error
// "conflict": that one reports being replaced, the newer one stays logged in.
TEST_F(CimLoginTest, ASecondLoginOfTheAccountReplacesTheFirst) {
    // Both CIMs log in as the same member, which makes the server close the older stream.
    AppSettings::Instance().memberId = "10021";
    AppSettings::Instance().userName = Email(10021);
    CIM first(ClientLoginStepsFor(AppSettings::Instance()), {}, kQuick);
    CIM second(ClientLoginStepsFor(AppSettings::Instance()), {}, kQuick);
    RecordingWindow firstUi;
    RecordingWindow secondUi;
    ASSERT_TRUE(first.StartLogin(Email(10021), &firstUi, kPassword));
    ASSERT_EQ(Result(firstUi), std::make_pair(true, kConnLoggedIn));
    ASSERT_TRUE(second.StartLogin(Email(10021), &secondUi, kPassword));
    EXPECT_EQ(Result(secondUi), std::make_pair(true, kConnLoggedIn));
    // The replaced report reaches the first window after the second login has succeeded.
    EXPECT_EQ(Result(firstUi), std::make_pair(false, kConnReplaced));
    EXPECT_TRUE(first.WaitForLoginThread(5000));
    EXPECT_FALSE(secondUi.results.Next(200ms).has_value());
    LogOut(second, secondUi);
}

TEST_F(CimLoginTest, StanzasWithABodyAreHandedToTheIntake) {
    CIM cim(ClientLoginStepsFor(AppSettings::Instance()), {}, kQuick);
    RecordingWindow ui;
    RecordingIntake intake;
    cim.SetMessageIntake(&intake);
    AppSettings::Instance().memberId = "10009";
    AppSettings::Instance().userName = Email(10009);
    ASSERT_TRUE(cim.StartLogin(Email(10009), &ui, kPassword));
    ASSERT_EQ(Result(ui), std::make_pair(true, kConnLoggedIn));
    ASSERT_TRUE(ui.profiles.Next(kWait).has_value());  // the session is fully up

    // The HTML carries kSendEmailMarker. The intake must get NoticeBody(html, true) converted to
    // ANSI, as a normal message from 8888 at IM_HOST.
    const std::string html = "<p>你有一封新邮件</p>" + std::string(kSendEmailMarker);
    ASSERT_TRUE(site_->Site().PushNotice(10009, html, true));
    std::optional<HandedStanza> handed = intake.handed.Next(kWait);
    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(handed->text, Utf8ToAnsi(NoticeBody(html, true)));
    EXPECT_EQ(handed->type, kMessageNormal);
    EXPECT_EQ(handed->sender, "8888@" + std::string(IM_HOST));

    std::unique_ptr<XmppSession> member = site_->LoginMember(10010, kPassword);
    ASSERT_NE(member, nullptr);
    // A message with empty text goes out first. The next handed stanza must be the second message,
    // so the empty one never reaches the intake.
    member->Send("10009", "");
    member->Send("10009", "明天见 ✓");
    handed = intake.handed.Next(kWait);
    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(handed->text, Utf8ToAnsi("明天见 ✓"));
    EXPECT_EQ(handed->sender, "10010@" + std::string(IM_HOST));
    member->Stop();
    LogOut(cim, ui);
    // After logout, nothing further is handed to the intake.
    EXPECT_FALSE(intake.handed.Next(50ms).has_value());
}

TEST_F(CimLoginTest, LoginThroughProxies) {
    struct Case {
        TunnelProxy::Kind kind;
        int type;
    };
    // Each proxy kind runs once for member 10011, each with its own TunnelProxy created with the
    // false flag. The refusing test below passes true.
    for (const Case c : {Case{TunnelProxy::Kind::Http, kProxyTypeHttp},
                         Case{TunnelProxy::Kind::Socks5, kProxyTypeSocks5}}) {
        SCOPED_TRACE(c.type);
        TunnelProxy proxy(c.kind, false);
        UseProxy(proxy, c.type, 10011);
        CIM cim(ClientLoginStepsFor(AppSettings::Instance()), {}, kQuick);
        RecordingWindow ui;
        ASSERT_TRUE(cim.StartLogin(Email(10011), &ui, kPassword));
        EXPECT_EQ(Result(ui), std::make_pair(true, kConnLoggedIn));
        LogOut(cim, ui);
        // Both kinds report checking the proxy and then that it works, in that order.
        EXPECT_EQ(ui.statuses.All(),
                  (std::vector<std::string>{"正在检测代理服务器!", "代理服务器工作正常!"}));
        // Targets lists the destinations requested through the proxy. The last one must be the
        // XMPP host on 5222.
        const std::vector<std::string> targets = proxy.Targets();
        // The HTTP test tunnels to the web server; SOCKS5's test ends after the greeting.
        const std::string xmpp = std::string(IM_HOST) + ":5222";
        EXPECT_EQ(targets.back(), xmpp);
        if (c.kind == TunnelProxy::Kind::Http) {
            EXPECT_EQ(targets.front(), std::string(WEB_HOST) + ":80");
        }
    }
}

TEST_F(CimLoginTest, ARefusingProxyFailsWith101BeforeAnyXmppTraffic) {
    for (const auto kind : {TunnelProxy::Kind::Http, TunnelProxy::Kind::Socks5}) {
        TunnelProxy proxy(kind, true);
        // The settings type is derived from the kind, mirroring the cases of the previous test.
        UseProxy(proxy, kind == TunnelProxy::Kind::Http ? kProxyTypeHttp : kProxyTypeSocks5, 10012);
        CIM cim(ClientLoginStepsFor(AppSettings::Instance()), {}, kQuick);
        RecordingWindow ui;
        ASSERT_TRUE(cim.StartLogin(Email(10012), &ui, kPassword));
        EXPECT_EQ(Result(ui), std::make_pair(false, kConnProxyUnreachable));
        EXPECT_TRUE(cim.WaitForLoginThread(5000));
        EXPECT_EQ(ui.statuses.All(),
                  (std::vector<std::string>{"正在检测代理服务器!",
                                            "不能连接到代理服务器,请进行登录设置!"}));
        // Only one connection reached the proxy, and no recorded target names IM_HOST, so no XMPP
        // connect was attempted.
        EXPECT_EQ(proxy.Connections(), 1);  // the test's own connection only
        for (const std::string& target : proxy.Targets()) {
            EXPECT_EQ(target.find(IM_HOST), std::string::npos) << target;
        }
    }
}

TEST_F(CimLoginTest, ProtocolLogIsRewrittenPrivateAndFreeOfSecretsAndPersonalData) {
    const std::string path = site_->Folder() + "log.txt";
    // A stale log with 0644 permissions is laid down first, so the test shows the CIM empties the
    // file and leaves its mode at 0600.
    WriteText(path, "left from an earlier run\n");
    chmod(path.c_str(), 0644);
    std::optional<std::string> nickname;
    // The expected body text. Its byte size appears in the omitted marker, and its contents must
    // never appear in the log.
    const std::string notice = NoticeBody("<p>私人的通知 4711</p>", true);
    {
        CIM cim(ClientLoginStepsFor(AppSettings::Instance()), path, kQuick);
        // The constructor has already emptied the file, before any login.
        EXPECT_EQ(ReadText(path), "");
        RecordingWindow ui;
        RecordingIntake intake;
        cim.SetMessageIntake(&intake);
        AppSettings::Instance().memberId = "10013";
        AppSettings::Instance().userName = Email(10013);
        ASSERT_TRUE(cim.StartLogin(Email(10013), &ui, kPassword));
        ASSERT_EQ(Result(ui), std::make_pair(true, kConnLoggedIn));
        nickname = ui.profiles.Next(kWait);
        ASSERT_TRUE(nickname.has_value());
        ASSERT_FALSE(nickname->empty());
        ASSERT_TRUE(site_->Site().PushNotice(10013, "<p>私人的通知 4711</p>", true));
        ASSERT_TRUE(intake.handed.Next(kWait).has_value());
        // The status text passed here must not reach the log, as the presence checks below show.
        cim.SendPresence(kPresenceChat, "ignored status");
        LogOut(cim, ui);
    }
    // The inner block has ended, so the CIM is destroyed before the file is inspected.
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string log = ReadText(path);
    // Blocks end with a line of 62 dashes, and each must start with "level: ". A trailing block
    // without a separator fails the ASSERT.
    const std::string separator = "\n" + std::string(62, '-') + "\n";
    size_t blocks = 0;
    for (size_t at = 0; at < log.size(); ++blocks) {
        const size_t end = log.find(separator, at);
        ASSERT_NE(end, std::string::npos) << log.substr(at, 200);
        EXPECT_EQ(log.compare(at, 7, "level: "), 0) << log.substr(at, 80);
        at = end + separator.size();
    }
    // More than ten blocks shows the exchange itself was logged.
    EXPECT_GT(blocks, 10u);
    // The server bound the resource the client asked for.
    EXPECT_NE(log.find("10013@" + std::string(IM_HOST) + "/30-desktop_10013</jid>"),
              std::string::npos);
    // The periodic presence: "chat", priority 0, no status text.
    EXPECT_NE(log.find("<show>chat</show><priority>0</priority><c "), std::string::npos);
    EXPECT_EQ(log.find("ignored status"), std::string::npos);
    // The authentication mechanism attribute is kept while its payload shows as [redacted].
    // Neither the password nor its MD5 digest may appear.
    EXPECT_NE(log.find("mechanism="), std::string::npos);
    EXPECT_NE(log.find("[redacted]"), std::string::npos);
    EXPECT_EQ(log.find(Md5Hex(kPassword)), std::string::npos);
    EXPECT_EQ(log.find(kPassword), std::string::npos);
    // The own vCard and the notice are there by kind and size, without their contents.
    EXPECT_NE(log.find("<vCard xmlns='vcard-temp'>[omitted: "), std::string::npos);
    // Neither the vCard field name nor the nickname text may appear in the log.
    EXPECT_EQ(log.find("NICKNAME"), std::string::npos);
    EXPECT_EQ(log.find(*nickname), std::string::npos);
    EXPECT_NE(log.find("<body>[omitted: " + std::to_string(notice.size()) + " bytes]</body>"),
              std::string::npos);
    EXPECT_EQ(log.find(notice), std::string::npos);
}

TEST_F(CimLoginTest, AHostileServerEndsTheLoginWithAStreamErrorNotACrash) {
    // A minimal stream header from IM_HOST; both hostile payloads follow it.
    const std::string root =
        "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
        "xmlns:stream='http://etherx.jabber.org/streams' id='h1' from='" +
        std::string(IM_HOST) + "' version='1.0'>";
    std::string deep = root;
    // 100000 nested <a> elements, none of them closed.
    for (int i = 0; i < 100000; ++i) {
        deep += "<a>";
    }
    // 8 << 20 is 8,388,608 bytes of 'x' inside a single body.
    const std::string huge =
        root + "<message><body>" + std::string(8 << 20, 'x') + "</body></message>";
    for (const std::string* stream : std::vector<const std::string*>{&deep, &huge}) {
        SCOPED_TRACE(stream == &deep ? "deep nesting" : "huge text node");
        LoopbackServer hostile([stream](int fd) {
            // The reachability check hangs up at once; the session sends its stream header.
            if (LoopbackServer::ReadUntil(fd, "version=").empty()) {
                return;
            }
            // The payload is written once after the client's header, and then the server reads
            // until the client closes.
            LoopbackServer::WriteAll(fd, *stream);
            LoopbackServer::ReadToClose(fd);
        });
        // The login host is mapped to the hostile server.
        UseMap(std::string(IM_LOGIN_HOST) + ":80 = 127.0.0.1:" + std::to_string(hostile.Port()) +
               "\n");
        AppSettings::Instance().memberId = "10003";
        CIM cim(ClientLoginStepsFor(AppSettings::Instance()), {}, kQuick);
        RecordingWindow ui;
        ASSERT_TRUE(cim.StartLogin(Email(10003), &ui, kPassword));
        // Both payloads must end the login as a gloox stream error, reported through the normal
        // result path.
        EXPECT_EQ(Result(ui), std::make_pair(false, static_cast<int>(gloox::ConnStreamError)));
        EXPECT_TRUE(cim.WaitForLoginThread(5000));
    }
}

TEST_F(CimLoginTest, ASilentPathIsNoticedAsALostConnection) {
    // The relay passes traffic to the login host on 5222 until Freeze is called.
    FreezingRelay relay(IM_LOGIN_HOST, 5222);
    UseMap(std::string(IM_LOGIN_HOST) + ":80 = 127.0.0.1:" + std::to_string(relay.Port()) + "\n");
    CimOptions options = kQuick;
    // Pings go out every 200 ms with a 400 ms deadline, so after the freeze the missing reply must
    // end the session within the 3 s wait.
    options.pingPeriodMs = 200;
    options.pingDeadlineMs = 400;
    AppSettings::Instance().memberId = "10014";
    CIM cim(ClientLoginStepsFor(AppSettings::Instance()), {}, options);
    RecordingWindow ui;
    ASSERT_TRUE(cim.StartLogin(Email(10014), &ui, kPassword));
    ASSERT_EQ(Result(ui), std::make_pair(true, kConnLoggedIn));
    // Pings answered: the session stays up well past a deadline.
    EXPECT_FALSE(ui.results.Next(1s).has_value());
    relay.Freeze();
    // The lost path is reported as gloox ConnIoError, followed by the end of the thread.
    EXPECT_EQ(ui.results.Next(3s), std::make_pair(false, static_cast<int>(gloox::ConnIoError)));
    EXPECT_TRUE(cim.WaitForLoginThread(5000));
}
