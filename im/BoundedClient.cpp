/*
 * Checks incoming stream data against StreamBounds at the one layer where it is plain, and passes
 * only admitted data to the library's handlers. Raw data is checked only when neither TLS nor
 * compression is active. Decrypted data is checked only when compression is not active, and
 * decompressed data always. A rejected chunk ends the connection with ConnStreamError and is not
 * passed on. Each new connection resets the bounds.
 */
#include "im/BoundedClient.h"

#include "platform/DebugOutput.h"

BoundedClient::BoundedClient(const gloox::JID& jid, const std::string& password,
                             StreamBounds bounds)
    : gloox::Client(jid, password), bounds_(bounds) {}

// On a breach the connection is dropped first, then false tells the caller to discard the chunk.
bool BoundedClient::Admit(const std::string& data) {
    if (bounds_.Admit(data)) {
        return true;
    }
    DebugOutput("login: the server's stream breaks its bounds, connection ended");
    Drop(gloox::ConnStreamError);
    return false;
}

void BoundedClient::handleConnect(const gloox::ConnectionBase* connection) {
    // The reset comes before the library's handler, so a reconnect starts with fresh bounds.
    bounds_.Reset();
    gloox::Client::handleConnect(connection);
}

void BoundedClient::handleReceivedData(const gloox::ConnectionBase* connection,
                                       const std::string& data) {
    // Encrypted or compressed bytes are checked once they are plain again.
    const bool plain =
        !(m_encryption && m_encryptionActive) && !(m_compression && m_compressionActive);
    if (plain && !Admit(data)) {
        return;
    }
    gloox::Client::handleReceivedData(connection, data);
}

void BoundedClient::handleDecryptedData(const gloox::TLSBase* base, const std::string& data) {
    // With compression active, this data is still compressed; handleDecompressedData checks it.
    if (!(m_compression && m_compressionActive) && !Admit(data)) {
        return;
    }
    gloox::Client::handleDecryptedData(base, data);
}

void BoundedClient::handleDecompressedData(const std::string& data) {
    if (!Admit(data)) {
        return;
    }
    gloox::Client::handleDecompressedData(data);
}
