/*
 * Tests the scriptable control the way a page container drives it, through IObjectWithSite,
 * IObjectSafety and IDispatch calls. A HostPageSite supplies the page address that decides whether
 * members act. A forked child holds the login-state mutex to play a logged-in client, and the
 * open-URL log shows what Share opened. The last test checks the origin rule on its own.
 */
#include "control/CParloWebComCtrl.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "control/CParloWebComApp.h"
#include "control/ParloWebComIds.h"
#include "control/SiteOrigin.h"
#include "control/host/HostPageSite.h"
#include "control/tests/ControlTestSupport.h"
#include "platform/NamedMutex.h"

namespace {
constexpr const char* kSitePage = "https://www.veloria.com/member/123";

// The control as a page's container holds it: one reference, with a site for the page.
class ControlFixture : public ::testing::Test {
protected:
    void SetUp() override {
        control_ = new CParloWebComCtrl(app_);
        // The fixture owns one reference to each object and drops both in TearDown.
        control_->AddRef();
        site_ = new HostPageSite;
        site_->AddRef();
        // The site is attached before its address is set; the control reads the address at call
        // time, as later tests that change it rely on.
        WithSite()->SetSite(site_);
        site_->SetPageUrl(kSitePage);
    }
    void TearDown() override {
        // Detaching first lets the control drop its reference to the site before the fixture
        // releases its own.
        WithSite()->SetSite(nullptr);
        site_->Release();
        control_->Release();
    }

    IObjectWithSite* WithSite() {
        void* face = nullptr;
        EXPECT_EQ(control_->QueryInterface(IObjectWithSite::kIid, &face), S_OK);
        auto* withSite = static_cast<IObjectWithSite*>(face);
        withSite->Release();  // the fixture's own reference keeps it alive
        return withSite;
    }

    IObjectSafety* Safety() {
        void* face = nullptr;
        EXPECT_EQ(control_->QueryInterface(IObjectSafety::kIid, &face), S_OK);
        auto* safety = static_cast<IObjectSafety*>(face);
        safety->Release();
        return safety;
    }

    // Calls IsImLogined with no arguments and expects a VT_BOOL answer. A failed call or another
    // type fails the test, but a value is still returned because EXPECT does not stop the test.
    bool ScriptIsImLogined() {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(control_->Invoke(DISPID_IsImLogined, IID_NULL, 0, DISPATCH_METHOD, &none, &result,
                                   nullptr, nullptr),
                  S_OK);
        EXPECT_EQ(result.vt, VT_BOOL);
        return result.boolVal == VARIANT_TRUE;
    }

    // Sends one BSTR argument built from 8-bit text and asks for no result; VariantClear frees the
    // BSTR afterwards.
    HRESULT ScriptCall(DISPID member, std::string_view text) {
        VARIANT arg;
        VariantInit(&arg);
        arg.vt = VT_BSTR;
        arg.bstrVal = BstrFromAnsi(text);
        DISPPARAMS params{&arg, nullptr, 1, 0};
        const HRESULT hr = control_->Invoke(member, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr,
                                            nullptr, nullptr);
        VariantClear(&arg);
        return hr;
    }

    TempFolder folder_;
    // folder_ is declared ahead of app_ so that it exists before app_ takes its path for both of
    // its folders.
    CParloWebComApp app_{folder_.Path(), folder_.Path()};
    CParloWebComCtrl* control_ = nullptr;
    HostPageSite* site_ = nullptr;
};

// A child process that holds the login-state mutex until told to let go, like a client
// with a member logged in.
class LoggedInClient {
public:
    // The parent blocks until the child reports whether it created the mutex, so Holding is
    // settled when the constructor returns.
    LoggedInClient() {
        // A failed pipe leaves pid_ at -1 and holding_ false, and LogOut then does nothing.
        if (pipe(toChild_) != 0 || pipe(fromChild_) != 0)
            return;
        pid_ = fork();
        // In the child, once the result is sent, it waits for one byte on the other pipe and
        // leaves with _exit, which skips the test program's atexit handlers and static
        // destructors.
        if (pid_ == 0) {
            NamedMutex mutex;
            const char held = mutex.Create(kLoginStateMutexName) ? 'y' : 'n';
            (void)!write(fromChild_[1], &held, 1);
            char go;
            (void)!read(toChild_[0], &go, 1);
            _exit(0);
        }
        char held = 'n';
        (void)!read(fromChild_[0], &held, 1);
        holding_ = held == 'y';
    }
    ~LoggedInClient() { LogOut(); }
    bool Holding() const { return holding_; }
    // The byte lets the child exit, and waitpid reaps it before the pipes close. Resetting pid_ to
    // -1 makes a second call, such as the one in the destructor, do nothing.
    void LogOut() {
        if (pid_ <= 0)
            return;
        (void)!write(toChild_[1], "x", 1);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        for (int fd : {toChild_[0], toChild_[1], fromChild_[0], fromChild_[1]})
            close(fd);
    }

private:
    int toChild_[2] = {-1, -1};
    int fromChild_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool holding_ = false;
};
}  // namespace

TEST_F(ControlFixture, IsImLoginedFollowsTheClientsLoginMutex) {
    // No client holds the mutex yet, so the answer is false.
    EXPECT_FALSE(ScriptIsImLogined());
    {
        LoggedInClient client;
        ASSERT_TRUE(client.Holding());
        EXPECT_TRUE(ScriptIsImLogined());

        // While the mutex is held, a page of another host and then no site at all each answer
        // false; restoring both brings true back.
        site_->SetPageUrl("https://evil.example.org/");
        EXPECT_FALSE(ScriptIsImLogined());
        WithSite()->SetSite(nullptr);
        EXPECT_FALSE(ScriptIsImLogined());
        WithSite()->SetSite(site_);
        site_->SetPageUrl(kSitePage);
        EXPECT_TRUE(ScriptIsImLogined());

        // Once the child has exited, the mutex is free again.
        client.LogOut();
        EXPECT_FALSE(ScriptIsImLogined());
    }
}

TEST_F(ControlFixture, ShareOpensTheSignedAddressOnlyForSitePages) {
    std::remove(OpenUrlLogPath().c_str());
    // A host that merely starts with the site's name opens nothing, yet the call still returns
    // S_OK.
    site_->SetPageUrl("http://www.veloria.com.evil.org/");
    EXPECT_EQ(ScriptCall(DISPID_ShareTolumora, "http://www.veloria.com/a b"), S_OK);
    EXPECT_EQ(ReadText(OpenUrlLogPath()), "");

    site_->SetPageUrl(kSitePage);
    // The site page opens the signed address with the space percent-encoded; the sign-on fields
    // are empty in this fixture.
    EXPECT_EQ(ScriptCall(DISPID_ShareTolumora, "http://www.veloria.com/a b"), S_OK);
    EXPECT_EQ(ReadText(OpenUrlLogPath()),
              "http://www.veloria.com/?page=share_create_url&client_usr_id=&password=&auth_mac="
              "&url=http://www.veloria.com/a%20b\n");
}

TEST_F(ControlFixture, ScriptsReachTheMembersByNameWithCheckedArguments) {
    struct Case {
        std::u16string name;
        HRESULT result;
        DISPID id;
    };
    // Names resolve regardless of case. An unknown name returns DISP_E_UNKNOWNNAME and overwrites
    // the id with DISPID_UNKNOWN.
    for (const Case& c : std::vector<Case>{{u"IsImLogined", S_OK, DISPID_IsImLogined},
                                           {u"sharetolumora", S_OK, DISPID_ShareTolumora},
                                           {u"SAFECHECK", S_OK, DISPID_SafeCheck},
                                           {u"Navigate", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN}}) {
        std::u16string name = c.name;
        OLECHAR* names[] = {name.data()};
        DISPID id = 99;
        EXPECT_EQ(control_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), c.result);
        EXPECT_EQ(id, c.id);
    }

    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    // A VT_I4 where a string is expected is a type mismatch, and argError names argument 0.
    DISPPARAMS one{&number, nullptr, 1, 0};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    uint32_t argError = 7;
    EXPECT_EQ(control_->Invoke(DISPID_ShareTolumora, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr,
                               nullptr, &argError),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argError, 0u);
    // SafeCheck needs an argument, so an empty list is a wrong count.
    EXPECT_EQ(control_->Invoke(DISPID_SafeCheck, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr,
                               nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    // An id that no member has gives DISP_E_MEMBERNOTFOUND.
    EXPECT_EQ(control_->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
}

TEST_F(ControlFixture, SafetyOptionsCanBeSwitchedOnButNeverOff) {
    constexpr IID kForeign = MakeGuid("{00000000-1111-2222-3333-444444444444}");
    DWORD supported = 0;
    DWORD enabled = 0;
    // Both option bits are supported and enabled from the start. For an unknown interface the call
    // returns E_NOINTERFACE yet still fills in 3 for both.
    EXPECT_EQ(Safety()->GetInterfaceSafetyOptions(IDispatch::kIid, &supported, &enabled), S_OK);
    EXPECT_EQ(supported, 3u);
    EXPECT_EQ(enabled, 3u);
    supported = enabled = 0;
    EXPECT_EQ(Safety()->GetInterfaceSafetyOptions(kForeign, &supported, &enabled), E_NOINTERFACE);
    EXPECT_EQ(supported, 3u);
    EXPECT_EQ(enabled, 3u);

    struct Case {
        IID iid;
        DWORD mask;
        DWORD enabled;
        HRESULT result;
    };
    // Asking for nothing (mask 0) succeeds, and enabled bits outside the mask are ignored (2/3
    // passes). Clearing a supported bit fails (3/1, 1/0), as does any mask bit beyond 1 and 2
    // (4/7, 0x80000001). DIID_ParloWebCom is treated like IDispatch.
    for (const Case& c : std::vector<Case>{{IDispatch::kIid, 3, 3, S_OK},
                                           {DIID_ParloWebCom, 1, 1, S_OK},
                                           {IDispatch::kIid, 2, 3, S_OK},
                                           {IDispatch::kIid, 0, 0, S_OK},
                                           {IDispatch::kIid, 3, 1, E_FAIL},
                                           {IDispatch::kIid, 1, 0, E_FAIL},
                                           {IDispatch::kIid, 4, 7, E_FAIL},
                                           {IDispatch::kIid, 0x80000001u, 0xFFFFFFFFu, E_FAIL},
                                           {kForeign, 3, 3, E_NOINTERFACE}}) {
        EXPECT_EQ(Safety()->SetInterfaceSafetyOptions(c.iid, c.mask, c.enabled), c.result)
            << c.mask << "/" << c.enabled;
    }
}

TEST(SiteOrigin, OnlyTheSitesOwnHostsOverHttpCount) {
    struct Case {
        const char* url;
        bool site;
    };
    // A host counts when it is the site's domain, or ends in it at a label boundary, over http or
    // https in any letter case and with any port. Userinfo, a backslash, a percent escape, an
    // empty or underscore label and other schemes are refused; an xn-- label passes.
    for (const Case& c : std::vector<Case>{
             {"http://www.veloria.com/page", true},
             {"https://veloria.com", true},
             {"HTTPS://A.B.VELORIA.COM:8443/x?y", true},
             {"https://www.veloria.com", true},
             {"http://evilveloria.com/", false},
             {"http://www.veloria.com.evil.org/", false},
             {"http://www.veloria.com@evil.org/", false},
             {"http://evil.org/?next=.veloria.com", false},
             {"http://evil.org\\.veloria.com", false},
             {"ftp://www.veloria.com/", false},
             {"file:///home/www.veloria.com", false},
             {"javascript://www.veloria.com", false},
             {"http://.veloria.com/", false},
             {"https://evil.example%2f.veloria.com/", false},
             {"https://evil.example%2F.veloria.com/", false},
             {"http://a..veloria.com/", false},
             {"http://a_b.veloria.com/", false},
             {"http://xn--fiq228c.veloria.com/", true},
             {"", false},
         }) {
        EXPECT_EQ(IsSiteOrigin(c.url), c.site) << c.url;
    }
}
