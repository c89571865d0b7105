#pragma once
// The XMPP side: a prosody child process on a loopback port with a generated config and
// its own data folder. Accounts and their vCards are written straight into prosody's
// internal storage files before it starts, which is far quicker than registering each
// account with prosodyctl.
#include <sys/types.h>

#include <string>
#include <vector>

struct XmppAccount {
    std::string user;      // the member id
    std::string password;  // what the client sends: the MD5 hex digest of the site password
    std::string nickname;  // vCard NICKNAME, UTF-8; none when empty
};

class ProsodyServer {
public:
    ProsodyServer() = default;
    ~ProsodyServer() { Stop(); }
    ProsodyServer(const ProsodyServer&) = delete;
    ProsodyServer& operator=(const ProsodyServer&) = delete;

    // Writes config and accounts under folder, starts prosody on port (0: a free one) and
    // waits until it accepts connections. false with a message on failure.
    bool Start(const std::string& folder, int port, const std::vector<XmppAccount>& accounts,
               std::string* error);
    // SIGTERM to the child (by its pid), then wait for it; SIGKILL if it hangs.
    void Stop();
    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }

    // The Lua text of prosody's account and vCard store files.
    static std::string AccountFileText(const std::string& password);
    static std::string VCardFileText(const std::string& nickname);
    static std::string LuaQuote(const std::string& text);

private:
    bool WriteConfig(const std::string& folder, std::string* error) const;
    bool WriteAccounts(const std::string& folder, const std::vector<XmppAccount>& accounts,
                       std::string* error) const;
    bool Spawn(const std::string& folder, std::string* error);
    bool WaitUntilListening(std::string* error);

    pid_t pid_ = -1;
    int port_ = 0;
};

// In prosody's folder: when each client session was bound, one line each (seconds since
// 1970 to the microsecond, a space, the full address).
inline constexpr const char* kBindStampFile = "binds.log";

// A TCP port on 127.0.0.1 that was free a moment ago.
int FindFreePort();
