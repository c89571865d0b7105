#pragma once
// The client's stream encryption, set up only when the server actually offers STARTTLS:
// the library's TLS object (and with it the trusted CA list, a costly read and parse of
// the certificate bundle) is built on the first handshake, so a plain server costs
// nothing. Until then the client still sees an encryption implementation and asks for
// STARTTLS whenever the server offers it.
#include <gloox/tlsbase.h>
#include <gloox/tlshandler.h>

#include <memory>
#include <string>

class LazyTls : public gloox::TLSBase, public gloox::TLSHandler {
public:
    // handler: the client, which hears of the handshake and the data as from this object.
    // server: the name the certificate must carry. caFile: the trusted CAs.
    LazyTls(gloox::TLSHandler* handler, const std::string& server, const std::string& caFile);
    ~LazyTls() override;
    LazyTls(const LazyTls&) = delete;
    LazyTls& operator=(const LazyTls&) = delete;

    // Only records the settings; the real set-up waits for the handshake.
    bool init(const std::string& clientKey, const std::string& clientCerts,
              const gloox::StringList& cacerts) override;
    bool encrypt(const std::string& data) override;
    int decrypt(const std::string& data) override;
    void cleanup() override;
    // Builds the library's TLS object first; a failed set-up is a failed handshake, so a
    // server that offers TLS never silently gets a plain stream.
    bool handshake() override;
    bool isSecure() const override;
    bool hasChannelBinding() const override;
    const std::string channelBinding() const override;
    void setCACerts(const gloox::StringList& cacerts) override;
    const gloox::CertInfo& fetchTLSInfo() const override;
    void setClientCert(const std::string& clientKey, const std::string& clientCerts) override;

    void handleEncryptedData(const gloox::TLSBase* base, const std::string& data) override;
    void handleDecryptedData(const gloox::TLSBase* base, const std::string& data) override;
    void handleHandshakeResult(const gloox::TLSBase* base, bool success,
                               gloox::CertInfo& certinfo) override;

private:
    // The library's TLS object, built and initialised on first use; nullptr when that failed.
    gloox::TLSBase* Real();

    std::unique_ptr<gloox::TLSBase> real_;
    bool setUpFailed_ = false;
};
