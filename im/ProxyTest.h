#pragma once
// Whether the configured proxy lets the client through: an HTTP CONNECT to the site's web
// server for HTTP proxies, a SOCKS5 greeting with optional user/password authentication
// for SOCKS5 proxies. The answer is a plain yes or no.
#include <functional>
#include <string>
#include <string_view>

#include "im/ProxySocket.h"
#include "settings/ProxySettings.h"

// True without any traffic when no proxy is used.
bool TestProxy(const ProxySettings& settings, const ProxyTestOptions& options = {});
bool HttpConnectProxy(std::string_view password, std::string_view server, int port,
                      std::string_view user, const ProxyTestOptions& options = {});
bool Socks5Proxy(std::string_view password, std::string_view server, int port,
                 std::string_view user, const ProxyTestOptions& options = {});

// Runs the test of the given type on a thread of its own and hands the result to
// `report` on that thread (any type other than HTTP or SOCKS5 gives false).
void StartProxyTest(int type, std::function<void(bool)> report, int port, std::string password,
                    std::string user, std::string server, ProxyTestOptions options = {});
