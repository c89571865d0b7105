// parlo-host end to end, as a real process loading the real library.
#include <gtest/gtest.h>

#include "common/LegacyScramble.h"
#include "common/Md5Hex.h"
#include "control/ParloWebComIds.h"
#include "control/host/NativeMessaging.h"
#include "control/tests/ControlTestSupport.h"
#include "control/tests/HostProcess.h"
#include "platform/NamedMutex.h"
#include "platform/Registry.h"

namespace {
// Origin used for requests meant to count as the site's; the calls from a foreign origin show the
// host tells them apart.
constexpr const char* kSitePage = "https://www.veloria.com/share/1";

// The host of a client whose member 123 saved the password "pw".
class TestHost : public HostProcess {
public:
    // The scrambled password goes into setup.ini and the salt into site.ini, so the host derives
    // the account from files as the client leaves them.
    TestHost()
        : HostProcess("[user]\nid=123\npassword=" + LegacyScramble("pw") + "\n",
                      "[site]\nAuthSalt=Ab3dE6g\n") {}
};

}  // namespace

TEST(ParloHost, AnswersLoginStateOnlyToSitePages) {
    TestHost host;
    // Without the named mutex the client creates, the site page hears false; with it, true.
    EXPECT_EQ(host.Call(kSitePage, "IsImLogined")["result"], false);
    NamedMutex client;
    // ASSERT, because without the mutex the next expectations would test nothing.
    ASSERT_TRUE(client.Create(kLoginStateMutexName));
    EXPECT_EQ(host.Call(kSitePage, "IsImLogined")["result"], true);
    // The same question from a foreign origin gets false, even while the mutex exists.
    EXPECT_EQ(host.Call("https://evil.example.org/", "IsImLogined")["result"], false);
    client.Close();
    EXPECT_EQ(host.Call(kSitePage, "isimlogined")["result"], false);
    host.CloseInput();
    // End of stdin is how the host is told to finish; it must exit with 0.
    EXPECT_EQ(host.Wait(), 0);
}

TEST(ParloHost, SharesWithTheAccountBesideTheLibrary) {
    // The log is removed first, so ReadText sees only the line from this call.
    std::remove(OpenUrlLogPath().c_str());
    TestHost host;
    const Json::Value answer = host.Call(kSitePage, "ShareTolumora", R"(["http://x/中 文"])");
    EXPECT_TRUE(answer.isMember("result"));
    // Sharing answers with a result member that is present but null.
    EXPECT_TRUE(answer["result"].isNull());
    const std::string digest = Md5Hex("pw");
    // The digest is MD5 of the plain password, auth_mac is MD5 of id, digest and salt, and the
    // URL's non-ASCII bytes are percent-escaped in lowercase hex.
    EXPECT_EQ(ReadText(OpenUrlLogPath()),
              "http://www.veloria.com/?page=share_create_url&client_usr_id=123&password=" + digest +
                  "&auth_mac=" + Md5Hex("123" + digest + "Ab3dE6g") +
                  "&url=http://x/%d6%d0%20%ce%c4\n");
}

TEST(ParloHost, BadRequestsGetAnErrorAndTheHostCarriesOn) {
    TestHost host;
    struct Case {
        std::string frame;
        const char* error;
    };
    for (const Case& c : std::vector<Case>{
             {"not json", "bad request"},
             {R"(["IsImLogined"])", "bad request"},
             {R"({"origin":"https://www.veloria.com/","args":[]})", "bad request"},
             {R"({"origin":"https://www.veloria.com/","method":"SafeCheck","args":[1]})",
              "bad request"},
             {R"({"origin":"https://www.veloria.com/","method":"Quit","args":[]})",
              "unknown method"},
             {R"({"origin":"https://www.veloria.com/","method":"SafeCheck","args":[]})",
              "bad arguments"},
             // Nested far beyond any request: refused, not a crash of the host.
             {std::string(100000, '[') + std::string(100000, ']'), "bad request"},
         }) {
        // Every frame goes to the same process, so each answer also shows that the host survived
        // the frame before it.
        ASSERT_TRUE(host.Send(c.frame));
        EXPECT_EQ(host.Next()["error"], c.error) << c.frame;
    }
    // A frame above the limit is skipped whole.
    const std::string huge(kMaxMessageBytes + 1, ' ');
    ASSERT_TRUE(host.Send(huge));
    EXPECT_EQ(host.Next()["error"], "message too large");

    ASSERT_TRUE(
        host.Send(R"({"origin":"https://www.veloria.com/","method":"IsImLogined","id":7})"));
    const Json::Value answer = host.Next();
    // The request's id is echoed in the answer, and a request with no args still gets its result.
    EXPECT_EQ(answer["id"], 7);
    EXPECT_EQ(answer["result"], false);

    // A frame cut off by the end of the stream ends the host cleanly.
    ASSERT_TRUE(host.SendRaw(std::string("\x20\0\0\0{\"ori", 9)));
    host.CloseInput();
    // Status 0 even though the stream ended inside a frame.
    EXPECT_EQ(host.Wait(), 0);
}

TEST(ParloHost, MachineCheckFinishesBeforeTheHostEnds) {
    // Removes the stored member, so the check for 123 is not skipped as already reported.
    Registry::DeleteKey(RegistryRoot::LocalMachine, "SOFTWARE\\lumora");
    FakeSafetyService service;
    FakeDeviceTree devices("SER1", "02:fc:00:00:00:01");
    TestHost host;
    EXPECT_TRUE(
        host.Call("https://evil.example.org/", "SafeCheck", R"(["555"])")["result"].isNull());
    EXPECT_TRUE(host.Call(kSitePage, "SafeCheck", R"(["123"])")["result"].isNull());
    host.CloseInput();
    // The target is already recorded once Wait returns, so the check finished before the process
    // ended.
    EXPECT_EQ(host.Wait(), 0);
    ASSERT_EQ(service.Targets().size(), 1u);
    EXPECT_EQ(service.Targets()[0],
              "/messenger/client/client_api_dsafety.php?u=123&m=02FC00000001&d=SER1&key=" +
                  Md5Hex("Ab3dE6g12302FC00000001SER1"));
    // The stored member is read by raw key and value name here, not through the constants.
    EXPECT_EQ(Registry::ReadString(RegistryRoot::LocalMachine, "SOFTWARE\\lumora", "nFlagS"),
              "123");
}
