// parlo-host as the browser runs it: a process of its own in a program folder with the
// control library, talked to through native-messaging frames on its stdin and stdout.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "common/LegacyScramble.h"
#include "common/Md5Hex.h"
#include "control/ParloWebComIds.h"
#include "control/host/NativeMessaging.h"
#include "control/tests/ControlTestSupport.h"
#include "platform/NamedMutex.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kSitePage = "https://www.veloria.com/share/1";

class HostProcess {
public:
    HostProcess() {
        for (const char* file : {"parlo-host", "ParloWebCom.so"}) {
            fs::copy_file(fs::path(LUMORA_PROGRAM_DIR) / file, folder_.Path() + file);
        }
        WriteText(folder_.Path() + "setup.ini",
                  "[user]\nid=123\npassword=" + LegacyScramble("pw") + "\n");
        WriteText(folder_.Path() + "site.ini", "[site]\nAuthSalt=Ab3dE6g\n");
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            const std::string program = folder_.Path() + "parlo-host";
            execl(program.c_str(), program.c_str(), "chrome-extension://test/", nullptr);
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        toHost_ = in[1];
        fromHost_ = out[0];
    }
    ~HostProcess() {
        CloseInput();
        Wait();
        if (fromHost_ >= 0)
            close(fromHost_);
    }

    bool Send(std::string_view frame) { return WriteFrame(toHost_, frame); }
    bool SendRaw(std::string_view bytes) {
        return write(toHost_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // The next answer, or a null value when none comes within the time.
    Json::Value Next() {
        pollfd ready{fromHost_, POLLIN, 0};
        std::string text;
        if (poll(&ready, 1, 10000) != 1 || ReadFrame(fromHost_, text) != FrameStatus::Message) {
            return Json::nullValue;
        }
        Json::Value answer;
        std::istringstream(text) >> answer;
        return answer;
    }

    Json::Value Call(const std::string& origin, const std::string& method,
                     const std::string& args = "[]") {
        Send(R"({"origin":")" + origin + R"(","method":")" + method + R"(","args":)" + args + "}");
        return Next();
    }

    void CloseInput() {
        if (toHost_ >= 0)
            close(toHost_);
        toHost_ = -1;
    }
    // The exit status; -1 when the process did not end normally.
    int Wait() {
        if (pid_ <= 0)
            return exitStatus_;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitStatus_;
    }

private:
    TempFolder folder_;
    pid_t pid_ = -1;
    int toHost_ = -1;
    int fromHost_ = -1;
    int exitStatus_ = -1;
};
}  // namespace

TEST(ParloHost, AnswersLoginStateOnlyToSitePages) {
    HostProcess host;
    EXPECT_EQ(host.Call(kSitePage, "IsImLogined")["result"], false);
    NamedMutex client;
    ASSERT_TRUE(client.Create(kLoginStateMutexName));
    EXPECT_EQ(host.Call(kSitePage, "IsImLogined")["result"], true);
    EXPECT_EQ(host.Call("https://evil.example.org/", "IsImLogined")["result"], false);
    client.Close();
    EXPECT_EQ(host.Call(kSitePage, "isimlogined")["result"], false);
    host.CloseInput();
    EXPECT_EQ(host.Wait(), 0);
}

TEST(ParloHost, SharesWithTheAccountBesideTheLibrary) {
    std::remove(OpenUrlLogPath().c_str());
    HostProcess host;
    const Json::Value answer = host.Call(kSitePage, "ShareTolumora", R"(["http://x/中 文"])");
    EXPECT_TRUE(answer.isMember("result"));
    EXPECT_TRUE(answer["result"].isNull());
    const std::string digest = Md5Hex("pw");
    EXPECT_EQ(ReadText(OpenUrlLogPath()),
              "http://www.veloria.com/?page=share_create_url&client_usr_id=123&password=" + digest +
                  "&auth_mac=" + Md5Hex("123" + digest + "Ab3dE6g") +
                  "&url=http://x/%d6%d0%20%ce%c4\n");
}

TEST(ParloHost, BadRequestsGetAnErrorAndTheHostCarriesOn) {
    HostProcess host;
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
         }) {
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
    EXPECT_EQ(answer["id"], 7);
    EXPECT_EQ(answer["result"], false);

    // A frame cut off by the end of the stream ends the host cleanly.
    ASSERT_TRUE(host.SendRaw(std::string("\x20\0\0\0{\"ori", 9)));
    host.CloseInput();
    EXPECT_EQ(host.Wait(), 0);
}

TEST(ParloHost, MachineCheckFinishesBeforeTheHostEnds) {
    Registry::DeleteKey(RegistryRoot::LocalMachine, "SOFTWARE\\lumora");
    FakeSafetyService service;
    FakeDeviceTree devices("SER1", "02:fc:00:00:00:01");
    HostProcess host;
    EXPECT_TRUE(
        host.Call("https://evil.example.org/", "SafeCheck", R"(["555"])")["result"].isNull());
    EXPECT_TRUE(host.Call(kSitePage, "SafeCheck", R"(["123"])")["result"].isNull());
    host.CloseInput();
    EXPECT_EQ(host.Wait(), 0);
    ASSERT_EQ(service.Targets().size(), 1u);
    EXPECT_EQ(service.Targets()[0],
              "/messenger/client/client_api_dsafety.php?u=123&m=02FC00000001&d=SER1&key=" +
                  Md5Hex("Ab3dE6g12302FC00000001SER1"));
    EXPECT_EQ(Registry::ReadString(RegistryRoot::LocalMachine, "SOFTWARE\\lumora", "nFlagS"),
              "123");
}
