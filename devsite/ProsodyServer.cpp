/*
 * Runs prosody as a child process for the XMPP side. Start settles the port, then writes the
 * config, a bind-stamp plugin and the account and vCard store files under one folder. It then
 * forks and execs prosody and polls the port until it accepts or the child exits. pid_ and port_
 * carry state between these steps and Stop, which the destructor also calls. LuaQuote escapes
 * every value pasted into generated Lua, so quotes and control bytes in paths or passwords stay
 * inside their strings.
 */
#include "devsite/ProsodyServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "common/Hosts.h"

namespace {

using Clock = std::chrono::steady_clock;

// One line per bound client session, "<seconds since 1970, to the microsecond> <full
// address>", written as the server binds it: benchmarks time a client's login from outside
// its process with it.
constexpr const char* kBindStampModule = R"(local now = require "util.time".now;
local file = assert(io.open(module:get_option_string("bind_stamp_file"), "a"));
file:setvbuf("line");
module:hook("resource-bind", function(event)
	file:write(string.format("%.6f %s\n", now(), event.session.full_jid));
end);
)";

bool MakeFolder(const std::string& path) {
    // EEXIST counts as success, so a second run in the same folder works. Only the last path
    // component is created, so the parent folders must already exist.
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

// prosody's file names: every byte but letters and digits as "%xx".
std::string StoreName(const std::string& name) {
    std::string out;
    // Bytes are read unsigned, so UTF-8 and other high bytes print as two lowercase hex digits:
    // "a.b" becomes "a%2eb" and "x@y" becomes "x%40y".
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02x", c);
            out += code;
        }
    }
    return out;
}

bool Connectable(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // This is a plain blocking connect to 127.0.0.1. Success means something already accepts on
    // the port, and the socket is closed at once.
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

}  // namespace

int FindFreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    int port = 0;
    // Binding port 0 lets the kernel pick an unused port, which getsockname reads back. The socket
    // is closed before returning, so another process may take the port first. The function returns
    // 0 when bind or getsockname fails.
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0) {
        port = ntohs(addr.sin_port);
    }
    close(fd);
    return port;
}

std::string ProsodyServer::LuaQuote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        // Quote and backslash get a backslash. Control bytes become a decimal escape that always
        // has three digits, so a following digit is not read into it. Bytes from 0x80 up pass
        // unchanged. For example, a"b followed by a newline becomes "a\"b\010".
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\%03u", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string ProsodyServer::AccountFileText(const std::string& password) {
    // The file is a Lua chunk returning the account table; the password is stored exactly as
    // given, with no hashing here.
    return "return {\n\t[\"password\"] = " + LuaQuote(password) + ";\n};\n";
}

std::string ProsodyServer::VCardFileText(const std::string& nickname) {
    return "return {\n\t[\"name\"] = \"vCard\";\n\t[\"attr\"] = { [\"xmlns\"] = \"vcard-temp\" };\n"
           "\t[1] = { [\"name\"] = \"NICKNAME\"; [\"attr\"] = {}; [1] = " +
           LuaQuote(nickname) + " };\n};\n";
}

bool ProsodyServer::WriteConfig(const std::string& folder, std::string* error) const {
    // Plain text on loopback only: no TLS module, plain SASL allowed, no server-to-server.
    // The offline store stays: a notice pushed while a member's session is still sending
    // its first presence waits for it instead of bouncing.
    const std::string config =
        "run_as_root = true\n"
        "pidfile = " +
        LuaQuote(folder + "/prosody.pid") +
        "\n"
        "data_path = " +
        LuaQuote(folder + "/data") +
        "\n"
        "certificates = " +
        LuaQuote(folder + "/certs") +
        "\n"
        "interfaces = { \"127.0.0.1\" }\n"
        "c2s_ports = { " +
        std::to_string(port_) +
        " }\n"
        "s2s_ports = { }\nhttp_ports = { }\nhttps_ports = { }\n"
        "c2s_require_encryption = false\n"
        "allow_unencrypted_plain_auth = true\n"
        "authentication = \"internal_plain\"\n"
        "storage = \"internal\"\n"
        "plugin_paths = { " +
        LuaQuote(folder + "/plugins") +
        " }\n"
        "bind_stamp_file = " +
        LuaQuote(folder + "/" + kBindStampFile) +
        "\n"
        "modules_enabled = { \"saslauth\"; \"disco\"; \"ping\"; \"vcard\"; \"roster\"; "
        "\"bind_stamp\"; }\n"
        "modules_disabled = { \"s2s\"; }\n"
        "log = { warn = " +
        LuaQuote(folder + "/prosody.log") +
        " }\n"
        "VirtualHost " +
        LuaQuote(IM_HOST) + "\n";
    // The plugin file must exist in plugins before prosody loads bind_stamp from plugin_paths. Any
    // failure sets error, and Start then writes no accounts.
    if (!MakeFolder(folder + "/certs") || !MakeFolder(folder + "/plugins") ||
        !WriteText(folder + "/plugins/mod_bind_stamp.lua", kBindStampModule) ||
        !WriteText(folder + "/prosody.cfg.lua", config)) {
        *error = "cannot write the prosody config in " + folder;
        return false;
    }
    return true;
}

bool ProsodyServer::WriteAccounts(const std::string& folder,
                                  const std::vector<XmppAccount>& accounts,
                                  std::string* error) const {
    // Store layout under data_path: data/<escaped host>/accounts and data/<escaped host>/vcard,
    // each holding one <escaped user>.dat file per account.
    const std::string host = folder + "/data/" + StoreName(IM_HOST);
    if (!MakeFolder(folder + "/data") || !MakeFolder(host) || !MakeFolder(host + "/accounts") ||
        !MakeFolder(host + "/vcard")) {
        *error = "cannot make the prosody data folder " + host;
        return false;
    }
    for (const XmppAccount& account : accounts) {
        const std::string file = StoreName(account.user) + ".dat";
        // The vCard file is skipped when the nickname is empty. The loop stops at the first failed
        // write and leaves the files written so far in place.
        if (!WriteText(host + "/accounts/" + file, AccountFileText(account.password)) ||
            (!account.nickname.empty() &&
             !WriteText(host + "/vcard/" + file, VCardFileText(account.nickname)))) {
            *error = "cannot write the account of " + account.user;
            return false;
        }
    }
    return true;
}

bool ProsodyServer::Spawn(const std::string& folder, std::string* error) {
    const std::string config = folder + "/prosody.cfg.lua";
    const std::string output = folder + "/prosody.out";
    // The parent's pid is taken before fork so the child can tell whether its parent died before
    // prctl took effect.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        *error = "cannot start prosody";
        return false;
    }
    if (pid_ == 0) {
        // The child ends with the stand-in, even when the stand-in is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent has already ended, the death signal would never come, so the child quits
        // instead of running prosody unowned.
        if (getppid() != parent) {
            _exit(1);
        }
        // The stand-in blocks SIGTERM in its threads to take it with sigwait; the mask
        // survives exec, and prosody must receive it.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // stdout and stderr go to prosody.out. When that file cannot be opened, the child keeps
        // the ones it inherited.
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        // execlp searches PATH for prosody, and -F keeps it in the foreground so this pid stays
        // the server's own. Exit code 127 marks a failed exec, which WaitUntilListening sees as an
        // early exit.
        execlp("prosody", "prosody", "-F", "--config", config.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return true;
}

bool ProsodyServer::WaitUntilListening(std::string* error) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        int status = 0;
        // A reaped child means prosody has exited. pid_ is cleared so Stop never signals a pid
        // that may have been reused.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            *error = "prosody ended at start (is it installed? see prosody.out and prosody.log)";
            return false;
        }
        if (Connectable(port_)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    *error = "prosody did not listen within 10 s";
    return false;
}

bool ProsodyServer::Start(const std::string& folder, int port,
                          const std::vector<XmppAccount>& accounts, std::string* error) {
    // A port of 0 asks FindFreePort for one. The chosen port goes into the config and is what
    // Port() returns.
    port_ = port != 0 ? port : FindFreePort();
    // Files must be on disk before Spawn, since prosody reads its config and store when it starts.
    // A write failure returns before any process exists.
    if (!WriteConfig(folder, error) || !WriteAccounts(folder, accounts, error) ||
        !Spawn(folder, error)) {
        return false;
    }
    if (!WaitUntilListening(error)) {
        // Stop ends a child that is running but not listening, so a failed wait leaves no process
        // behind.
        Stop();
        return false;
    }
    return true;
}

void ProsodyServer::Stop() {
    // A pid_ of -1 or 0 means there is no child, which makes repeated calls and the destructor's
    // call do nothing.
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // waitpid returns 0 while the child still runs, and any other result ends the loop. After 5 s
    // of 5 ms polls, the child gets SIGKILL and a blocking wait.
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
}
