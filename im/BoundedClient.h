#pragma once
// The library's client with the stream's bounds checked on the plain text, after TLS and
// compression and before the library's parser sees it: a stream that breaks them ends
// as a stream error instead of exhausting the login thread's stack or the memory. It also
// lets the session end a connection that fell silent as the lost connection it is.
#include <gloox/client.h>

#include <string>

#include "im/StreamBounds.h"

class BoundedClient : public gloox::Client {
public:
    BoundedClient(const gloox::JID& jid, const std::string& password,
                  StreamBounds bounds = StreamBounds());

    void handleReceivedData(const gloox::ConnectionBase* connection,
                            const std::string& data) override;
    void handleDecryptedData(const gloox::TLSBase* base, const std::string& data) override;
    void handleDecompressedData(const std::string& data) override;
    void handleConnect(const gloox::ConnectionBase* connection) override;

    // Ends the connection and reports reason to the connection listeners. (The client's
    // own override is private; the connection is never used again, so its resets of the
    // login state are not needed.)
    void Drop(gloox::ConnectionError reason) { gloox::ClientBase::disconnect(reason); }

private:
    // false (and the connection ended) when data breaks the bounds.
    bool Admit(const std::string& data);

    StreamBounds bounds_;
};
