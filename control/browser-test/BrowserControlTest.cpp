// The control in real browsers: headless Chromium and Firefox with the site's extension,
// parlo-host installed by its own install step, and the site stand-in. Each browser's
// tests are skipped only when that browser cannot start on this machine.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "common/NamedObjects.h"
#include "control/browser-test/BrowserSession.h"
#include "control/browser-test/BrowserTestBed.h"
#include "control/tests/ControlTestSupport.h"
#include "devsite/DevSite.h"
#include "devsite/MemberSeeder.h"
#include "platform/NamedMutex.h"
#include "platform/Registry.h"

namespace {
constexpr const char* kSiteHost = "www.veloria.com";
constexpr const char* kClientPage = "/?page=desktop_client";

// The answer of a call of the page's API: {"result": ...} or {"error": "..."}.
std::string ApiCall(const std::string& call) {
    // Both outcomes of the API's promise become one object, so Eval returns a value either way.
    // Undefined becomes null because JSON has no undefined.
    return "window.veloriaDesktop." + call +
           ".then((v) => ({result: v === undefined ? null : v}), (e) => ({error: e.message}))";
}

// The text of an element of the stand-in's page once it no longer says it is busy.
std::string SettledText(const std::string& id) {
    // Polls every 50 ms for up to 10 s; after the limit it returns whatever text is there, so a
    // stuck page fails the comparison instead of hanging.
    return R"(new Promise((done) => {
  const busy = ["", "查询中…", "正在分享…", "正在检查…"];
  const limit = Date.now() + 10000;
  (function poll() {
    const text = document.getElementById(")" +
           id + R"(").textContent;
    if (!busy.includes(text) || Date.now() > limit) done(text); else setTimeout(poll, 50);
  })();
}))";
}

// Posts a call the way the page API does and counts its answers in the next half second
// (the stand-in's page makes calls of its own, with small ids).
constexpr const char* kRawCallAnswers = R"(new Promise((done) => {
  let answers = 0;
  window.addEventListener("message", (e) => {
    if (e.data && e.data.kind === "answer" && e.data.id === 4242) answers++;
  });
  window.postMessage({channel: "veloria-desktop", kind: "call", id: 4242,
                      method: "IsImLogined", args: []}, "*");
  setTimeout(() => done(answers), 500);
}))";

// Serves the same small page to every host name: the pages of other origins.
class OtherSite {
public:
    // Binds a free loopback port before listening on its own thread, then waits until the server
    // runs, so the browser's first request finds it up.
    OtherSite() {
        server_.Get(".*", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body><p>other</p></body></html>", "text/html");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop ends listen_after_bind on the server thread, which lets join return.
    ~OtherSite() {
        server_.stop();
        thread_.join();
    }
    // Any host name works because the browser resolves every name to loopback; the name changes
    // only the page's origin.
    std::string Url(const std::string& host) const {
        return "http://" + host + ":" + std::to_string(port_) + "/";
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Type tags that carry the browser into the typed tests.
struct Chromium {
    static constexpr Browser kBrowser = Browser::Chromium;
};
struct Firefox {
    static constexpr Browser kBrowser = Browser::Firefox;
};
using Browsers = ::testing::Types<Chromium, Firefox>;

// The tests' names carry the browser: BrowserControl/firefox.*.
struct BrowserNames {
    // The int is the type's index that gtest passes; the name comes from the type alone.
    template <typename Kind>
    static std::string GetName(int) {
        return BrowserName(Kind::kBrowser);
    }
};

// Skips the test when the browser cannot start here, fails it when it started otherwise
// than ready.
#define REQUIRE_BROWSER_READY(browser)                                                       \
    do {                                                                                     \
        if ((browser).Started() == BrowserSession::State::Unavailable)                       \
            GTEST_SKIP() << (browser).Problem();                                             \
        ASSERT_EQ((browser).Started(), BrowserSession::State::Ready) << (browser).Problem(); \
    } while (false)

template <typename Kind>
class BrowserControl : public ::testing::Test {
protected:
    // Runs once per browser's suite, creating the device tree, the test bed and then the browser.
    // The browser is made only when the bed has no problem and the install step succeeded;
    // otherwise browser_ stays null and SetUp fails every test.
    static void SetUpTestSuite() {
        Registry::DeleteKey(RegistryRoot::LocalMachine, "SOFTWARE\\lumora");
        // The host inherits the browser's environment, so the device tree comes first.
        devices_ = new FakeDeviceTree("  12WD-SER 1", "02:fc:00:00:00:09");
        bed_ = new BrowserTestBed;
        if (bed_->Problem().empty() && bed_->InstallHost())
            browser_ =
                new BrowserSession(Kind::kBrowser, BrowserTestBed::ProfileFolder(Kind::kBrowser));
    }
    // Deletes in reverse order of creation.
    static void TearDownTestSuite() {
        delete browser_;
        delete bed_;
        delete devices_;
        browser_ = nullptr;
    }

    // A browser that cannot start on this machine skips each test instead of failing it.
    void SetUp() override {
        ASSERT_TRUE(bed_->Problem().empty()) << bed_->Problem();
        ASSERT_NE(browser_, nullptr) << "parlo-host --install failed";
        REQUIRE_BROWSER_READY(*browser_);
    }

    std::string SitePage(const std::string& host = kSiteHost) const {
        return bed_->SiteUrl(host, kClientPage);
    }
    // Flags a navigation error without stopping the test and returns the driver's "value" member.
    Json::Value Open(const std::string& url) {
        const Json::Value answer = browser_->Goto(url);
        EXPECT_FALSE(answer.isMember("error")) << url << ": " << answer["error"];
        return answer["value"];
    }
    Json::Value Eval(const std::string& expression) {
        const Json::Value answer = browser_->Eval(expression);
        EXPECT_FALSE(answer.isMember("error")) << expression << ": " << answer["error"];
        return answer["value"];
    }

    // Shared by every test of one browser's suite, so all of them drive the same browser session.
    static inline FakeDeviceTree* devices_ = nullptr;
    static inline BrowserTestBed* bed_ = nullptr;
    static inline BrowserSession* browser_ = nullptr;
};
TYPED_TEST_SUITE(BrowserControl, Browsers, BrowserNames);

// The shape ApiCall gives a successful call, for comparison.
Json::Value Result(const Json::Value& value) {
    Json::Value answer(Json::objectValue);
    answer["result"] = value;
    return answer;
}
}  // namespace

// For each host, the answer follows the named mutex with no reload: logged in only while the mutex
// exists, and not once it is closed.
TYPED_TEST(BrowserControl, SitePagesReadTheLoginStateOfTheClient) {
    for (const std::string host : {"www.veloria.com", "veloria.com", "m.veloria.com"}) {
        this->Open(this->SitePage(host));
        EXPECT_EQ(this->Eval(ApiCall("isImLogined()")), Result(false)) << host;
        NamedMutex client;
        ASSERT_TRUE(client.Create(kLoginStateMutexName));
        EXPECT_EQ(this->Eval(ApiCall("isImLogined()")), Result(true)) << host;
        client.Close();
        EXPECT_EQ(this->Eval(ApiCall("isImLogined()")), Result(false)) << host;
    }
    NamedMutex client;
    ASSERT_TRUE(client.Create(kLoginStateMutexName));
    // The page's own display reads the state when it loads, so the page is opened again after the
    // mutex is closed.
    this->Open(this->SitePage());
    EXPECT_EQ(this->Eval(SettledText("login-state")), "已登录");
    client.Close();
    this->Open(this->SitePage());
    EXPECT_EQ(this->Eval(SettledText("login-state")), "未登录");
}

TYPED_TEST(BrowserControl, ShareButtonHandsThePageToTheClient) {
    // Removes the log first, so only the address this test hands over is read.
    std::remove(OpenUrlLogPath().c_str());
    this->Open(this->SitePage());
    this->Eval("document.getElementById('share').click()");
    EXPECT_EQ(this->Eval(SettledText("share-state")), "已交给客户端");
    const std::string opened = ReadText(OpenUrlLogPath());
    // rfind at position 0 checks that the log starts with the share address carrying the demo
    // member's id. The find below checks that the page's own address, whose port varies, follows
    // as the url argument.
    EXPECT_EQ(opened.rfind("http://www.veloria.com/?page=share_create_url&client_usr_id=" +
                               std::to_string(DemoAccount::kUid) + "&password=",
                           0),
              0u)
        << opened;
    EXPECT_NE(opened.find("&url=http://www.veloria.com:"), std::string::npos) << opened;
}

TYPED_TEST(BrowserControl, MachineCheckReportsThisMachineToTheSite) {
    this->Open(this->SitePage());
    this->Eval("document.getElementById('safe-check').click()");
    EXPECT_EQ(this->Eval(SettledText("check-state")),
              "本机已登记: 网卡 02FC00000009, 硬盘 WD-SER 1");
    const auto report = this->bed_->Site().Database().Machine(DemoAccount::kUid);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->adapter, "02FC00000009");
    EXPECT_EQ(report->disk, "WD-SER 1");
}

TYPED_TEST(BrowserControl, PagesOfOtherOriginsGetNoApiAndNoAnswer) {
    // The message below is the page API's own: the site's page gets its answer.
    this->Open(this->SitePage());
    // Exactly one answer shows that the listener counts only id 4242 and none of the page's own
    // calls.
    EXPECT_EQ(this->Eval(kRawCallAnswers), 1);

    const OtherSite other;
    // Hosts that only resemble the site: another domain, the domain as a label of another, a
    // prefix without a dot, another top-level domain, and an extra label after it.
    for (const std::string host : {"other.test", "veloria.com.evil.test", "evilveloria.com",
                                   "www.veloria.co", "www.veloria.com.cn"}) {
        this->Open(other.Url(host));
        EXPECT_EQ(this->Eval("typeof window.veloriaDesktop"), "undefined") << host;
        EXPECT_EQ(this->Eval(kRawCallAnswers), 0) << host;
    }

    // A site page opened by another origin takes no call that the opener posts into it.
    std::remove(OpenUrlLogPath().c_str());
    // The site page is opened from the other origin in a new window. An empty open-address log
    // afterwards shows that no posted share reached the client; a blocked window returns "blocked"
    // and fails the check.
    this->Open(other.Url("other.test"));
    EXPECT_EQ(this->Eval(R"(new Promise((done) => {
  const site = window.open(")" +
                         this->SitePage() + R"(");
  if (!site) { done("blocked"); return; }
  // Posted again and again while the page loads, so some of them reach its final document.
  const forged = setInterval(() => site.postMessage({channel: "veloria-desktop", kind: "call",
    id: 1, method: "ShareTolumora", args: ["http://forged.test/"]}, "*"), 100);
  setTimeout(() => { clearInterval(forged); setTimeout(() => done("posted"), 500); }, 2000);
}))"),
              "posted");
    EXPECT_EQ(ReadText(OpenUrlLogPath()), "");
}

TYPED_TEST(BrowserControl, OnlyTheThreeMethodsWithTextArgumentsAreCalled) {
    this->Open(this->SitePage());
    // The listener resolves with the error of the answer with id 77; each call in the loop below
    // completes the message and the postMessage call.
    const std::string rawCall = R"(new Promise((done) => {
  window.addEventListener("message", (e) => {
    if (e.data && e.data.kind === "answer" && e.data.id === 77) done(e.data.error);
  });
  window.postMessage({channel: "veloria-desktop", kind: "call", id: 77, )";
    // An unknown method, a name from the object prototype, a number argument and an extra argument
    // each get the argument error.
    for (const char* call :
         {R"(method: "Quit", args: []})", R"(method: "constructor", args: []})",
          R"(method: "SafeCheck", args: [10001]})", R"(method: "IsImLogined", args: ["extra"]})"}) {
        EXPECT_EQ(this->Eval(rawCall + call + ", \"*\");\n})"), "调用参数错误") << call;
    }
    // A text argument of 70000 characters is refused with the same error.
    EXPECT_EQ(this->Eval(ApiCall("shareTolumora('x'.repeat(70000))"))["error"], "调用参数错误");
}

TYPED_TEST(BrowserControl, AnAddressWithAUserPartIsRefused) {
    // The user part makes the address fail the origin check, even though the host is the site's.
    this->Open(this->bed_->SiteUrl("user:secret@www.veloria.com", kClientPage));
    const Json::Value answer = this->Eval(ApiCall("isImLogined()"));
    EXPECT_EQ(answer["error"], "此网页不能使用客户端") << answer;
}

template <typename Kind>
class BrowserWithoutHost : public ::testing::Test {};
TYPED_TEST_SUITE(BrowserWithoutHost, Browsers, BrowserNames);

// Uses its own test bed and an empty home folder, so the browser finds no host manifest in either
// place.
TYPED_TEST(BrowserWithoutHost, ThePageIsToldTheClientIsNotInstalled) {
    BrowserTestBed bed;
    ASSERT_TRUE(bed.Problem().empty()) << bed.Problem();
    const TempFolder home;  // no host manifest in it, nor in the profile inside
    BrowserSession browser(TypeParam::kBrowser, home.Path() + "profile", home.Path());
    REQUIRE_BROWSER_READY(browser);
    browser.Goto(bed.SiteUrl(kSiteHost, kClientPage));
    EXPECT_EQ(browser.Eval(ApiCall("isImLogined()"))["value"]["error"], "客户端未安装");
    EXPECT_EQ(browser.Eval(SettledText("login-state"))["value"], "客户端未安装");
}
