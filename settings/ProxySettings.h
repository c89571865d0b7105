#pragma once
// The proxy values of the settings, as the connection dialog edits them and the login
// thread copies them.
#include <string>

inline constexpr int kProxyTypeHttp = 0;
inline constexpr int kProxyTypeSocks5 = 1;

struct ProxySettings {
    int useProxy = 0;
    int type = kProxyTypeHttp;
    std::string server;
    int port = 0;
    std::string user;
    std::string password;
};
