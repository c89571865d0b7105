/*
 * Tests a proxy over one connection per test. The HTTP test sends a CONNECT for port 80 of
 * WEB_HOST and checks only the status line of the first reply. The SOCKS5 test runs the method
 * negotiation and, when the proxy asks for it, the user/password sub-negotiation, without ever
 * sending a connect request. TestProxy runs the test in the calling thread; StartProxyTest runs it
 * on a detached thread.
 */
#include "im/ProxyTest.h"

#include <strings.h>
#include <thread>

#include "common/Base64.h"
#include "common/Hosts.h"

namespace {
constexpr size_t kHttpReplyMax = 1024;
constexpr size_t kSocksReplyMax = 1023;
constexpr char kSocksVersion = 0x05;
constexpr char kMethodNone = 0x00;
constexpr char kMethodUserPassword = 0x02;
constexpr char kAuthVersion = 0x01;
// One byte carries each length in the user/password sub-negotiation.
constexpr size_t kSocksFieldMax = 255;

std::string ConnectRequest(std::string_view user, std::string_view password) {
    std::string request = "CONNECT " + std::string(WEB_HOST) + ":80 HTTP/1.0\r\n";
    // Without a user no credentials are sent; with one, user:password goes Base64-encoded in Basic
    // form. The request ends with an empty line.
    if (!user.empty()) {
        request += "Proxy-Authorization: Basic " +
                   Base64Encode(std::string(user) + ":" + std::string(password)) + "\r\n";
    }
    return request + "\r\n";
}

bool IsHttpOk(std::string_view reply) {
    constexpr size_t kStatusLength = 12;
    // Compares the first 12 bytes without regard to case: "HTTP/1.1 200 Connection established"
    // passes, while "HTTP/1.1 407" and any reply shorter than 12 bytes fail.
    return reply.size() >= kStatusLength &&
           (strncasecmp(reply.data(), "HTTP/1.0 200", kStatusLength) == 0 ||
            strncasecmp(reply.data(), "HTTP/1.1 200", kStatusLength) == 0);
}

std::string UserPasswordRequest(std::string_view user, std::string_view password) {
    // Example: user "bob" and password "pw" give 01 03 'b' 'o' 'b' 02 'p' 'w'; the caller has
    // already capped both lengths at 255.
    std::string request{kAuthVersion};
    request += static_cast<char>(user.size());
    request += user;
    request += static_cast<char>(password.size());
    request += password;
    return request;
}

bool RunTest(int type, const std::string& password, const std::string& server, int port,
             const std::string& user, const ProxyTestOptions& options) {
    if (type == kProxyTypeHttp) {
        return HttpConnectProxy(password, server, port, user, options);
    }
    if (type == kProxyTypeSocks5) {
        return Socks5Proxy(password, server, port, user, options);
    }
    return false;
}
}  // namespace

bool TestProxy(const ProxySettings& settings, const ProxyTestOptions& options) {
    if (settings.useProxy == 0) {
        return true;
    }
    // Port 0 and -1 are rejected here; ProxySocket::Open checks other ports after the host map.
    if (settings.server.empty() || settings.port == 0 || settings.port == -1) {
        return false;
    }
    return RunTest(settings.type, settings.password, settings.server, settings.port, settings.user,
                   options);
}

bool HttpConnectProxy(std::string_view password, std::string_view server, int port,
                      std::string_view user, const ProxyTestOptions& options) {
    ProxySocket socket(options);
    if (!socket.Open(server, port) || !socket.SendAll(ConnectRequest(user, password))) {
        return false;
    }
    return IsHttpOk(socket.ReceiveOnce(kHttpReplyMax));
}

bool Socks5Proxy(std::string_view password, std::string_view server, int port,
                 std::string_view user, const ProxyTestOptions& options) {
    ProxySocket socket(options);
    const char greeting[] = {kSocksVersion, 2, kMethodNone, kMethodUserPassword};
    if (!socket.Open(server, port) || !socket.SendAll(std::string_view(greeting, 4))) {
        return false;
    }
    const std::string choice = socket.ReceiveOnce(kSocksReplyMax);
    // Only a SOCKS5 server that accepts one of our two methods lets us through; "no
    // acceptable method" (0xFF) or any other answer is a refusal.
    if (choice.size() < 2 || choice[0] != kSocksVersion) {
        return false;
    }
    // A proxy that needs no authentication passes at once.
    if (choice[1] == kMethodNone) {
        return true;
    }
    if (choice[1] != kMethodUserPassword || user.size() > kSocksFieldMax ||
        password.size() > kSocksFieldMax || !socket.SendAll(UserPasswordRequest(user, password))) {
        return false;
    }
    const std::string verdict = socket.ReceiveOnce(kSocksReplyMax);
    return verdict.size() >= 2 && verdict[1] == 0;
}

void StartProxyTest(int type, std::function<void(bool)> report, int port, std::string password,
                    std::string user, std::string server, ProxyTestOptions options) {
    // Each argument is copied into the thread, so the caller's strings may go away. The thread is
    // detached, and report must be callable from it.
    std::thread([=, report = std::move(report)] {
        report(RunTest(type, password, server, port, user, options));
    }).detach();
}
