// Start-up without windows: the command line, the single instance, the command pipe
// between a second copy and the first one (real processes: this test program started
// again in a role), the exit sequence and the crash handler.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <thread>

#include "common/Jid.h"
#include "controllers/ClientSession.h"
#include "controllers/ClientStartup.h"
#include "controllers/CommandLine.h"
#include "controllers/CommandPipe.h"
#include "controllers/CrashHandler.h"
#include "controllers/SingleInstance.h"
#include "controllers/tests/PipelineHarness.h"
#include "platform/LocalPipe.h"
#include "platform/NamedMutex.h"
#include "settings/AppSettings.h"
#include "settings/tests/SettingsTestFolder.h"
#include "store/UserStore.h"

namespace {

constexpr const char* kRoleVariable = "LUMORA_APP_TEST_ROLE";
constexpr const char* kFolderVariable = "LUMORA_APP_TEST_FOLDER";

// Overflows the stack long before its end; the volatile frame keeps the recursion from
// being optimised away.
int Recurse(int depth) {
    if (depth == std::numeric_limits<int>::max()) {
        return 0;
    }
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + frame[0];
}

// The roles this program plays when a test starts it again.
int RunRole(const std::string& role, const std::string& folder) {
    if (role == "client") {
        const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
        StartupOptions options;
        options.commandLine = ProcessCommandLine();
        options.programFolder = folder;
        options.activationToken = token ? token : "";
        return StartClient(options) ? 1 : 0;
    }
    if (role == "first") {
        const int passed = CheckSingleInstance(folder, nullptr, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(passed == 1 ? 1000 : 0));
        return passed;
    }
    if (role == "crash") {
        InstallCrashHandler();
        raise(SIGSEGV);
        return 0;
    }
    if (role == "overflow") {
        InstallCrashHandler();
        return Recurse(1);
    }
    if (role == "exit") {
        if (CheckSingleInstance(folder, nullptr, nullptr) != 1) {
            return 2;
        }
        ClientSession session(AppSettings::Instance(), TheUserStore());
        session.Queue().PushMessage(MakeJid("1"), "waiting", 1, 4096);
        session.Contacts().RegisterContact(MakeJid("1"), "Ann");
        session.ReleaseOnExit();
        const bool clean = session.Queue().Size() == 0 &&
                           session.Contacts().MemberIdList().empty() &&
                           !NamedMutex::Exists(kInstanceMutexName);
        return clean ? 0 : 3;
    }
    return 99;
}

// Runs before the tests: a child started in a role plays it and ends.
const bool roleRun = [] {
    const char* role = std::getenv(kRoleVariable);
    if (role != nullptr) {
        const char* folder = std::getenv(kFolderVariable);
        _exit(RunRole(role, folder != nullptr ? folder : ""));
    }
    return false;
}();

struct Child {
    pid_t pid = -1;
    int errorOutput = -1;  // read end of the child's stderr
};

Child Start(const std::string& role, const std::string& folder, std::vector<std::string> args = {},
            const std::string& activationToken = "") {
    int pipeFds[2];
    EXPECT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    Child child;
    child.errorOutput = pipeFds[0];
    child.pid = fork();
    if (child.pid == 0) {
        dup2(pipeFds[1], STDERR_FILENO);
        setenv(kRoleVariable, role.c_str(), 1);
        setenv(kFolderVariable, folder.c_str(), 1);
        if (!activationToken.empty()) {
            setenv("XDG_ACTIVATION_TOKEN", activationToken.c_str(), 1);
        }
        std::vector<char*> argv{const_cast<char*>("lumora_talk")};
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        _exit(98);
    }
    close(pipeFds[1]);
    return child;
}

// The child's exit code (128 + signal when a signal ended it) and what it wrote to stderr.
std::pair<int, std::string> Wait(Child child) {
    std::string output;
    char buffer[512];
    for (ssize_t got; (got = read(child.errorOutput, buffer, sizeof(buffer))) > 0;) {
        output.append(buffer, static_cast<size_t>(got));
    }
    close(child.errorOutput);
    int status = 0;
    waitpid(child.pid, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return {code, output};
}

std::string Request(uint32_t code, const std::string& id, size_t size = kPipeRequestSize) {
    std::string request(size, '\0');
    for (size_t i = 0; i < 4 && i < size; ++i) {
        request[i] = static_cast<char>((code >> (8 * i)) & 0xFF);
    }
    std::memcpy(request.data() + std::min<size_t>(4, size), id.data(),
                std::min(id.size(), size > 4 ? size - 4 : 0));
    return request;
}

// A client of the command pipe that keeps its connection.
class RawClient {
public:
    RawClient() {
        fd_ = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = LocalPipeServer::PathFor(kCommandPipeName);
        std::memcpy(address.sun_path, path.c_str(), path.size());
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~RawClient() { close(fd_); }
    // The reply as a number; -1 when nothing came back.
    int Call(const std::string& request) {
        if (!connected_ || send(fd_, request.data(), request.size(), 0) < 0) {
            return -1;
        }
        unsigned char reply[8];
        if (recv(fd_, reply, sizeof(reply), 0) != 4) {
            return -1;
        }
        return reply[0] | (reply[1] << 8) | (reply[2] << 16) | (reply[3] << 24);
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

class StartupTest : public testing::Test {
protected:
    StartupTest() { folder_.Override("XDG_RUNTIME_DIR", folder_.ConfigHome()); }

    // Plays the first instance: holds the instance lock and serves the pipe.
    void BeFirstInstance(OpenChatRequest openChat = {}) {
        const ShowWindowRequest show = [this](const std::string& token) {
            std::lock_guard lock(mutex_);
            shows_.push_back(token);
        };
        ASSERT_TRUE(instance_.Create(kInstanceMutexName));
        ASSERT_TRUE(server_.Create(kCommandPipeName));
        if (!openChat) {
            openChat = [this](const std::string& id) {
                std::lock_guard lock(mutex_);
                ids_.push_back(id);
            };
        }
        serving_ = std::thread([this, openChat, show] {
            ServeCommandPipe(server_, PipeCommands{openChat, show});
        });
    }
    ~StartupTest() override {
        server_.Close();
        if (serving_.joinable()) {
            serving_.join();
        }
    }
    std::vector<std::string> Ids() {
        std::lock_guard lock(mutex_);
        return ids_;
    }
    std::vector<std::string> Shows() {
        std::lock_guard lock(mutex_);
        return shows_;
    }

    SettingsTestFolder folder_;
    NamedMutex instance_;
    LocalPipeServer server_;
    std::thread serving_;
    std::mutex mutex_;
    std::vector<std::string> ids_;
    std::vector<std::string> shows_;
};

TEST(CommandLineTest, UidAndLogArguments) {
    const std::vector<std::tuple<std::string, int, std::string>> cases = {
        {"/opt/lumora/lumora_talk ?uid=123abc", 1, "123"},
        {"lumora_talk ?uid=abc", 1, ""},
        {"lumora_talk ?uid=", 0, ""},
        {"lumora_talk", 0, ""},
        {"x?uid=7?uid=8", 1, "7"},
    };
    for (const auto& [line, result, id] : cases) {
        std::string memberId = "stale";
        EXPECT_EQ(ParseUidArgument(line, memberId), result) << line;
        EXPECT_EQ(memberId, id) << line;
    }
    EXPECT_TRUE(LogArgumentGiven("lumora_talk /log"));
    EXPECT_TRUE(LogArgumentGiven("/opt/logs/lumora_talk"));
    EXPECT_FALSE(LogArgumentGiven("lumora_talk /LOG"));
}

TEST_F(StartupTest, ASecondCopyForwardsTheMemberIdOrAsksForTheWindowAndEnds) {
    BeFirstInstance();
    EXPECT_EQ(Wait(Start("client", folder_.Folder(), {"?uid=123abc", "/log"})).first, 0);
    EXPECT_EQ(Ids(), std::vector<std::string>{"123"});
    EXPECT_EQ(Shows(), std::vector<std::string>{});
    // Without a member id (the menu entry again) the running client is asked to show
    // itself, with the desktop's activation token when there is one.
    EXPECT_EQ(Wait(Start("client", folder_.Folder())).first, 0);
    EXPECT_EQ(Wait(Start("client", folder_.Folder(), {"?uid=x"}, "token-1")).first, 0);
    EXPECT_EQ(Ids(), std::vector<std::string>{"123"});
    EXPECT_EQ(Shows(), (std::vector<std::string>{"", "token-1"}));
    EXPECT_EQ(folder_.Read("setup.ini"), "");  // a second copy writes no settings
}

TEST_F(StartupTest, PipeRequestsAndReplies) {
    BeFirstInstance();
    const std::string longId(300, '9');
    struct Case {
        std::string request;
        int reply;
    };
    const std::vector<Case> cases = {
        {Request(100, "42"), 1},
        {Request(101, "token"), 1},
        {Request(102, "43"), 0},
        {Request(100, "44", 3), 0},
        {Request(100, "", 4), 0},
        {Request(100, "46", 400), 1},  // read as its first 260 bytes
        // Only what the command line takes is a member id.
        {Request(100, longId), 0},
        {Request(100, "../../etc/passwd"), 0},
        {Request(100, "<img src=x>"), 0},
        {Request(100, "10003@im.veloria.com"), 0},
        {Request(100, "12345678901234567890"), 1},
        {Request(100, "123456789012345678901"), 0},
    };
    {
        // Every request on the same connection is answered.
        RawClient client;
        for (const Case& c : cases) {
            EXPECT_EQ(client.Call(c.request), c.reply) << c.request.size();
        }
    }
    EXPECT_EQ(ForwardToFirstInstance(longId), 0);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"42", "46", "12345678901234567890"}));
    EXPECT_EQ(Shows(), std::vector<std::string>{"token"});
}

TEST_F(StartupTest, AMissingFirstInstanceAnswersZeroAndAConnectedClientHoldsUpNobody) {
    EXPECT_EQ(ForwardToFirstInstance("1"), 0);
    BeFirstInstance();
    {
        RawClient connected;  // keeps its connection open after its request
        EXPECT_EQ(connected.Call(Request(100, "1")), 1);
        EXPECT_EQ(ForwardToFirstInstance("2", 200), 1);
    }
    EXPECT_EQ(ForwardToFirstInstance("3"), 1);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(StartupTest, ARequestBeforeLoginIsServedAfterLogin) {
    PipelineHarness h;
    BeFirstInstance([&](const std::string& id) { h.pipeline->RequestOpenChat(id); });
    EXPECT_EQ(Wait(Start("client", folder_.Folder(), {"?uid=555"})).first, 0);
    EXPECT_TRUE(h.openChatRequest.Pending());
    h.pipeline->Login();
    ASSERT_TRUE(h.WaitForFetches(1));
    h.Pump();
    EXPECT_EQ(h.log.Count("chat create " + MakeJid("555")), 1u);
}

// A thousand later starts, each with a member: no more chat windows open than arriving mail
// may open; a few requests wait for a window to close, the rest are dropped, and a request
// for an open chat only brings it forward.
TEST_F(StartupTest, AThousandPipeRequestsOpenAtMostTenChatWindows) {
    PipelineHarness h;
    BeFirstInstance([&](const std::string& id) { h.pipeline->RequestOpenChat(id); });
    h.pipeline->Login();
    ASSERT_TRUE(h.WaitForFetches(1));
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(ForwardToFirstInstance(std::to_string(20000 + i)), 1) << i;
    }
    EXPECT_EQ(ForwardToFirstInstance("20000"), 1);
    h.Pump();
    const size_t bound = CImMessageProc::kMaxChatWindows;
    EXPECT_EQ(h.log.Count("chat create"), bound);
    EXPECT_EQ(h.conversations.OpenCount(), bound);
    EXPECT_EQ(h.log.Count("chat create " + MakeJid("20000")), 1u);
    EXPECT_EQ(h.log.Count("chat flash " + MakeJid("20000")), 2u);

    // The member closes a window: the request that waited longest opens, one only.
    h.windows.last->CloseByMember();
    h.pipeline->Processor().PostReleaseClosed();
    h.Pump();
    EXPECT_EQ(h.log.Count("chat create"), bound + 1);
    EXPECT_EQ(h.log.Count("chat create " + MakeJid(std::to_string(20000 + bound))), 1u);
}

TEST_F(StartupTest, OfTwoCopiesStartedTogetherExactlyOnePasses) {
    Child one = Start("first", folder_.Folder());
    Child two = Start("first", folder_.Folder());
    std::vector<int> codes = {Wait(one).first, Wait(two).first};
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int>{0, 1}));
}

TEST_F(StartupTest, TheExitSequenceLeavesACleanState) {
    EXPECT_EQ(Wait(Start("exit", folder_.Folder())).first, 0);
    const auto lines = folder_.Lines("setup.ini");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "run=0"), lines.end());
    EXPECT_FALSE(NamedMutex::Exists(kInstanceMutexName));
}

TEST_F(StartupTest, AFaultEndsTheProcessAtOnceWithOneLine) {
    for (const char* role : {"crash", "overflow"}) {
        SCOPED_TRACE(role);
        const auto [code, output] = Wait(Start(role, folder_.Folder()));
        EXPECT_EQ(code, 128 + SIGSEGV);
        EXPECT_NE(output.find("Exception Code:0x0000000b"), std::string::npos) << output;
    }
}

}  // namespace
