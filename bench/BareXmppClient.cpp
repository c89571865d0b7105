/*
 * Wraps a gloox client whose JID is member@IM_HOST/resource and whose password is the MD5 hex
 * digest of the given one. The listener callbacks only set connected_ or ended_, and Connect and
 * Receive poll those flags between reads.
 */
#include "bench/BareXmppClient.h"

#include <gloox/connectiontcpclient.h>

#include "common/Hosts.h"
#include "common/Md5Hex.h"

BareXmppClient::BareXmppClient(const std::string& member, const std::string& password,
                               const std::string& resource)
    : client_(gloox::JID(member + "@" + IM_HOST + "/" + resource), Md5Hex(password)) {
    client_.disableRoster();
    client_.registerConnectionListener(this);
}

bool BareXmppClient::Connect(const std::string& host, int port) {
    client_.setConnectionImpl(
        new gloox::ConnectionTCPClient(&client_, client_.logInstance(), host, port));
    bool up = client_.connect(false);
    // connect(false) returns without blocking. Each recv then waits up to 5000 microseconds, until
    // onConnect or onDisconnect fires or a read reports an error.
    while (up && !connected_ && !ended_) {
        up = client_.recv(5000) == gloox::ConnNoError;
    }
    return connected_;
}

bool BareXmppClient::Receive(int timeoutMs) {
    // gloox's recv takes microseconds, hence the factor of 1000; once ended_ is set no further
    // read is tried.
    return !ended_ && client_.recv(timeoutMs * 1000) == gloox::ConnNoError;
}
