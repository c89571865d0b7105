#pragma once
// The steps of a login that belong to the client rather than to the XMPP session: where
// the account texts and proxy settings are kept, how a login name becomes a member id,
// the member's message store and the choice of server. The client hands them to the
// session, which calls them in this order and knows nothing of settings, stores or the
// site. A step left empty is skipped; without a lookup a login that needs one fails.
#include <functional>
#include <string>

#include "im/ProxyTest.h"

struct LoginInputs {
    // The member id known for the login name; empty when it must be looked up.
    std::string memberId;
    ProxySettings proxy;
};

struct ClientLoginSteps {
    // At StartLogin, on the caller's thread: the client records the account texts and
    // gives what the attempt works with.
    std::function<LoginInputs(const std::string& userName, const std::string& password)> begin;
    // On the login thread: the member id of a login name; false when the site has none.
    std::function<bool(const std::string& userName, std::string& memberId)> lookUpMemberId;
    // A looked-up id, while the attempt is still the current one.
    std::function<void(const std::string& memberId)> memberIdFound;
    // Before the connection is built: the member's message store.
    std::function<void(const std::string& memberId)> openStore;
    // The server to connect to next; false leaves host empty.
    std::function<bool(std::string& host, int& port)> pickServer;
};
