// veloria-devsite as a program: a second instance runs beside the test's own, writes its
// host map and demo account, and ends its prosody child when told to stop.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "common/Hosts.h"
#include "devsite/DevSiteOptions.h"
#include "devsite/MemberSeeder.h"
#include "devsite/tests/SiteTestSupport.h"
#include "platform/HostMap.h"
#include "platform/ProfileFile.h"
#include "platform/StoredSecret.h"

namespace {

struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;
};

// Starts the built program with its stdout on a pipe and returns the read end; pid stays -1 if the
// pipe cannot be made.
Child StartProgram(const std::string& folder) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return {};
    }
    const std::string program = std::string(LUMORA_PROGRAM_DIR) + "/veloria-devsite";
    const pid_t pid = fork();
    if (pid == 0) {
        // In the child, stdout becomes the pipe's write end, so the start line printed by main
        // reaches the test.
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        execl(program.c_str(), program.c_str(), "--program-folder", folder.c_str(),
              "--save-demo-account", "--quiet", static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit skips the atexit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    // The parent closes its copy of the write end so fgets sees end of file if the child exits.
    close(pipeFds[1]);
    return Child{pid, fdopen(pipeFds[0], "r")};
}

TEST(Program, SecondInstanceRunsBesideAndStopsItsProsodyOnSigterm) {
    const std::string folder = std::filesystem::temp_directory_path() / "veloria-devsite-program";
    std::filesystem::create_directories(folder);
    // The saved password is protected with a key of this test, not of the user.
    setenv("LUMORA_SECRET_KEY_FILE", (folder + "/secret.key").c_str(), 1);
    // The variable is set before the fork, so the child inherits it and the test can later decode
    // with the same key.
    const Child child = StartProgram(folder);
    ASSERT_GT(child.pid, 0);
    char line[512] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, child.out)) << "no start line";
    int httpPort = 0, prosodyPid = 0, xmppPort = 0;
    // All three fields are present only when the program runs with XMPP, which is on here since no
    // --no-xmpp is passed.
    ASSERT_EQ(
        std::sscanf(line,
                    "veloria-devsite: HTTP on 127.0.0.1:%d, XMPP (prosody pid %d) on 127.0.0.1:%d",
                    &httpPort, &prosodyPid, &xmppPort),
        3)
        << line;
    // The second instance's ports differ from those of the site the test process already runs.
    EXPECT_NE(httpPort, Site().HttpPort());
    EXPECT_NE(xmppPort, Site().XmppPort());

    const HostMap map = HostMap::Parse([&] {
        std::string text;
        FILE* f = std::fopen((folder + "/hosts.map").c_str(), "r");
        for (int c; f && (c = std::fgetc(f)) != EOF;) {
            text += static_cast<char>(c);
        }
        if (f) {
            std::fclose(f);
        }
        return text;
    }());
    // Web hosts on port 80 map to the HTTP port; IM_HOST on 5222, and IM_LOGIN_HOST on 80, map to
    // the XMPP port.
    EXPECT_EQ(map.Resolve(API_HOST, 80), (Endpoint{"127.0.0.1", httpPort}));
    EXPECT_EQ(map.Resolve(IM_HOST, 80), (Endpoint{"127.0.0.1", httpPort}));
    EXPECT_EQ(map.Resolve(IM_HOST, 5222), (Endpoint{"127.0.0.1", xmppPort}));
    EXPECT_EQ(map.Resolve(IM_LOGIN_HOST, 80), (Endpoint{"127.0.0.1", xmppPort}));
    ProfileFile setup(folder + "/setup.ini");
    EXPECT_EQ(setup.GetString("user", "name"), DemoAccount::kEmail);
    // The password is stored encoded; it decodes with the key file named above.
    EXPECT_EQ(DecodeStoredSecret(setup.GetString("user", "password")), DemoAccount::kPassword);
    EXPECT_EQ(setup.GetString("user", "id"), std::to_string(DemoAccount::kUid));
    EXPECT_EQ(setup.GetInt("setup", "StartAutoConnect", 0), 1);

    ASSERT_EQ(kill(child.pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
    // SIGTERM ends main's sigwait, and the program exits 0 after stopping.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // kill with signal 0 sends nothing and fails once no process with that pid exists.
    EXPECT_NE(kill(prosodyPid, 0), 0) << "prosody still runs";
    std::fclose(child.out);
    unsetenv("LUMORA_SECRET_KEY_FILE");
    std::filesystem::remove_all(folder);
}

TEST(Program, OptionsParseAndBadOnesAreRefused) {
    const char* argv[] = {"veloria-devsite",
                          "--http-port",
                          "8080",
                          "--no-xmpp",
                          "--fault",
                          "email.sendEmail:delay=5,empty",
                          "--db",
                          "/tmp/x.db"};
    DevSiteOptions options;
    // help starts true so the test sees the parser reset it.
    bool help = true;
    std::string error;
    ASSERT_TRUE(ParseDevSiteOptions(8, const_cast<char**>(argv), &options, &help, &error)) << error;
    EXPECT_FALSE(help);
    EXPECT_EQ(options.httpPort, 8080);
    EXPECT_FALSE(options.xmpp);
    EXPECT_EQ(options.database, "/tmp/x.db");
    ASSERT_EQ(options.faults.size(), 1u);
    EXPECT_EQ(options.faults[0].first, "email.sendEmail");
    EXPECT_EQ(options.faults[0].second, "delay=5,empty");
    // Refused: a port above 65535, an option lacking its value, a fault without an endpoint:
    // prefix, and an unknown option.
    for (const std::vector<const char*>& bad :
         {std::vector<const char*>{"x", "--http-port", "70000"},
          {"x", "--http-port"},
          {"x", "--fault", "nocolon"},
          {"x", "--bogus"}}) {
        DevSiteOptions ignored;
        EXPECT_FALSE(ParseDevSiteOptions(static_cast<int>(bad.size()),
                                         const_cast<char**>(bad.data()), &ignored, &help, &error))
            << bad[1];
    }
}

}  // namespace
