// TLS on the XMPP connection: a server that offers it gets it, and its certificate must
// verify against the trusted CAs and carry the XMPP domain. The server here is a prosody
// of its own with a self-signed certificate for the domain.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/Hosts.h"
#include "common/Md5Hex.h"
#include "controllers/ClientLoginStepsFor.h"
#include "devsite/ProsodyServer.h"
#include "im/CIM.h"
#include "im/ErrorText.h"
#include "platform/HostMap.h"
#include "platform/Network.h"
#include "settings/AppSettings.h"
#include "settings/ServerList.h"
#include "tests/integration/CimTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Replaces the whole file with text, written as bytes so no newline translation takes place.
void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// prosody with STARTTLS offered (not required), one account "10002" whose password is the
// digest of "123456", and a certificate whose name is `certName`.
class TlsProsody {
public:
    // The folder name joins the process id and certName. Two cases share a name, and they run one
    // after another, the earlier one's destructor removing the folder first.
    explicit TlsProsody(const std::string& certName) {
        folder_ =
            fs::temp_directory_path() / ("cim-tls-" + std::to_string(getpid()) + "-" + certName);
        fs::create_directories(folder_ / "certs");
        const fs::path account = folder_ / "data" / "im%2eveloria%2ecom" / "accounts";
        fs::create_directories(account);
        WriteFile(account / "10002.dat", ProsodyServer::AccountFileText(Md5Hex("123456")));
        // Makes a self-signed certificate valid for two days with certName as both CN and DNS
        // subjectAltName, and an unencrypted key. If openssl fails, the constructor returns with
        // pid_ still -1, so Up() is false and the test stops at its assertion.
        const std::string make =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + certName +
            " -addext subjectAltName=DNS:" + certName + " -keyout '" + Key() + "' -out '" +
            Certificate() + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) {
            return;
        }
        // The port is chosen before the config is written because the config names it.
        port_ = FindFreePort();
        const std::string folder = folder_.string();
        WriteFile(
            folder_ / "prosody.cfg.lua",
            "run_as_root = true\npidfile = \"" + folder +
                "/prosody.pid\"\n"
                "data_path = \"" +
                folder + "/data\"\ncertificates = \"" + folder +
                "/certs\"\n"
                "interfaces = { \"127.0.0.1\" }\nc2s_ports = { " +
                std::to_string(port_) +
                " }\ns2s_ports = { }\nhttp_ports = { }\nhttps_ports = { }\n"
                "c2s_require_encryption = false\nallow_unencrypted_plain_auth = true\n"
                "authentication = \"internal_plain\"\nstorage = \"internal\"\n"
                "modules_enabled = { \"tls\"; \"saslauth\"; \"disco\"; \"vcard\"; \"roster\"; }\n"
                "modules_disabled = { \"s2s\"; \"offline\"; }\n"
                "ssl = { key = \"" +
                Key() + "\"; certificate = \"" + Certificate() +
                "\"; }\n"
                "log = { warn = \"" +
                folder +
                "/prosody.log\" }\n"
                "VirtualHost \"" +
                std::string(IM_HOST) + "\"\n");
        pid_ = fork();
        if (pid_ == 0) {
            // If the test process dies, the child gets SIGTERM, so no prosody outlives it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            execlp("prosody", "prosody", "-F", "--config", (folder + "/prosody.cfg.lua").c_str(),
                   static_cast<char*>(nullptr));
            // Reached only when exec fails; _exit skips the parent's copied exit handlers.
            _exit(127);
        }
        // Polls at most 500 times with 10 ms pauses; if prosody never answers, Up() reports it.
        for (int i = 0; i < 500 && !CanReach("127.0.0.1", port_, 100); ++i) {
            std::this_thread::sleep_for(10ms);
        }
    }
    ~TlsProsody() {
        if (pid_ > 0) {
            // Stops and reaps the child before its folder is removed; removal errors are ignored.
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    bool Up() const { return pid_ > 0 && CanReach("127.0.0.1", port_, 100); }
    int Port() const { return port_; }
    std::string Certificate() const { return (folder_ / "cert.pem").string(); }
    std::string Key() const { return (folder_ / "key.pem").string(); }
    std::string Folder() const { return folder_.string(); }

private:
    fs::path folder_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace

TEST(CimTls, TheServerCertificateMustVerifyForTheXmppDomain) {
    struct Case {
        const char* name;
        std::string certName;
        bool trustIt;
        std::pair<bool, int> result;
    };
    // Only the first case logs in; the unknown signer and the wrong name both end with the same
    // code.
    const std::vector<Case> cases = {
        {"trusted, for the domain", IM_HOST, true, {true, kConnLoggedIn}},
        {"unknown signer", IM_HOST, false, {false, 13}},
        {"trusted, for another name", "other.example.com", true, {false, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TlsProsody server(c.certName);
        ASSERT_TRUE(server.Up()) << "prosody with TLS did not start in " << server.Folder();
        const std::string map = server.Folder() + "/hosts.map";
        // The login host's port 80 is sent to this case's prosody.
        WriteFile(map, std::string(IM_LOGIN_HOST) +
                           ":80 = 127.0.0.1:" + std::to_string(server.Port()) + "\n");
        setenv("LUMORA_HOST_MAP", map.c_str(), 1);
        HostMap::Reload();
        ServerList::Instance().Load(server.Folder() + "/no-update.ini");
        AppSettings& settings = AppSettings::Instance();
        settings.useProxy = 0;
        settings.userName = "m10002@veloria.com";
        settings.memberId = "10002";

        CimOptions options;
        options.loginTimeoutMs = 3000;
        // The system bundle cannot hold a certificate made moments ago, so in that case the
        // server's signer is unknown.
        options.caFile = c.trustIt ? server.Certificate() : "/etc/ssl/certs/ca-certificates.crt";
        // Made before the session so that any open of the CA file is seen; checked at the end to
        // prove the file was read, in the failing cases too.
        const FileOpenWatch caReads(options.caFile);
        ASSERT_TRUE(caReads.Watching());
        RecordingWindow ui;
        {
            // Scoped so the session is destroyed, and its log complete, before the log is read.
            CIM cim(ClientLoginStepsFor(AppSettings::Instance()), server.Folder() + "/log.txt",
                    options);
            ASSERT_TRUE(cim.StartLogin("m10002@veloria.com", &ui, "123456"));
            EXPECT_EQ(ui.results.Next(5s), c.result);
            // Only a logged-in session needs a logout, which reports a user disconnect.
            if (c.result.first) {
                EXPECT_TRUE(cim.Logout());
                EXPECT_EQ(ui.results.Next(5s), std::make_pair(false, kConnUserDisconnected));
            }
            EXPECT_TRUE(cim.WaitForLoginThread(5000));
        }
        std::ifstream log(server.Folder() + "/log.txt");
        const std::string text((std::istreambuf_iterator<char>(log)),
                               std::istreambuf_iterator<char>());
        // Every case, failures included, must have sent starttls, so a failed login comes from
        // certificate checking after STARTTLS and not from a plain connection.
        EXPECT_NE(text.find("<starttls"), std::string::npos);
        EXPECT_TRUE(caReads.Opened());
        // Resets the map so the next case and later tests do not resolve through this case's file.
        unsetenv("LUMORA_HOST_MAP");
        HostMap::Reload();
    }
}
