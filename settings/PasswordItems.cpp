/*
 * Builds the keyring items for the two passwords. Each item gets a readable label and kind, user
 * and server attributes, all converted to UTF-8. Kind-only attribute sets match every item of one
 * kind, so that kind can be cleared at once.
 */
#include "settings/PasswordItems.h"

#include "common/Hosts.h"
#include "common/TextConv.h"

namespace {

constexpr const char* kSchema = "com.veloria.desktop.Password";
constexpr const char* kKind = "kind";
constexpr const char* kUser = "user";
constexpr const char* kServer = "server";

}  // namespace

PasswordItem AccountPasswordItem(const std::string& userName) {
    const std::string user = AnsiToUtf8(userName);
    return {"Veloria网桌面 密码 (" + user + ")",
            {{kKind, "account"}, {kUser, user}, {kServer, WEB_HOST}}};
}

PasswordItem ProxyPasswordItem(const AppSettings& settings) {
    const std::string user = AnsiToUtf8(settings.proxyUserName);
    // The port always shows, even 0; for example, server "proxy" with port 8080 gives
    // "proxy:8080".
    const std::string server =
        AnsiToUtf8(settings.proxyServer) + ":" + std::to_string(settings.proxyPort);
    return {"Veloria网桌面 代理密码 (" + user + "@" + server + ")",
            {{kKind, "proxy"}, {kUser, user}, {kServer, server}}};
}

KeyringAttributes AccountPasswordKind() {
    return {{kKind, "account"}};
}

KeyringAttributes ProxyPasswordKind() {
    return {{kKind, "proxy"}};
}

std::unique_ptr<Keyring> MakePasswordKeyring() {
    // The schema declares the three attribute names these items use.
    return std::make_unique<Keyring>(kSchema, std::vector<std::string>{kKind, kUser, kServer});
}
