#pragma once
// One login attempt: what its login thread checked and built, and the flags that other
// threads set. Each attempt has its own record, so an attempt that was superseded and is
// still winding down never shares a connection or a flag with its successor.
#include <gloox/vcardmanager.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "im/BoundedClient.h"
#include "im/ProxyTest.h"

struct LoginAttempt {
    explicit LoginAttempt(uint64_t number) : generation(number) {}

    // The login generation the attempt belongs to; its reports are dropped once the
    // generation moved on.
    const uint64_t generation;
    // Copied by StartLogin: the account texts and the proxy settings.
    std::string userName;
    std::string password;
    std::string memberId;
    ProxySettings proxy;

    // Written by the login thread before the connection is built, read only by it.
    std::string ownJid;
    std::string digest;
    uint64_t startTick = 0;
    // Keep-alive: when the server last answered a ping (or the session began), and when
    // the ping still unanswered was sent (0: none is).
    uint64_t lastPongTick = 0;
    uint64_t pingSentTick = 0;
    // The connection; only the login thread touches these. The vCard manager goes first.
    std::unique_ptr<BoundedClient> client;
    std::unique_ptr<gloox::VCardManager> vcards;

    std::atomic<bool> hasClient{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> connected{false};
    std::atomic<bool> timedOut{false};
    // Requests from other threads, carried out by the receive loop between two waits.
    std::atomic<bool> disconnectRequested{false};
    std::atomic<int> presenceRequested{-1};
};
