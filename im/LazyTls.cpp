/*
 * Defers building the library's default TLS object until encryption is first needed. The settings
 * that init, setClientCert and setCACerts record are kept in the base's fields and handed over in
 * Real. The real object is built with this wrapper as its handler, so its encrypted data,
 * decrypted data and handshake result come back through the handle methods here and are passed on
 * to the client as coming from the wrapper. A failed build is remembered and never retried.
 */
#include "im/LazyTls.h"

#include <gloox/tlsdefault.h>

LazyTls::LazyTls(gloox::TLSHandler* handler, const std::string& server, const std::string& caFile)
    : gloox::TLSBase(handler, server) {
    m_cacerts = {caFile};
    m_valid = true;
}

LazyTls::~LazyTls() = default;

bool LazyTls::init(const std::string& clientKey, const std::string& clientCerts,
                   const gloox::StringList& cacerts) {
    setClientCert(clientKey, clientCerts);
    // An empty list leaves the constructor's CA file in place.
    if (!cacerts.empty()) {
        setCACerts(cacerts);
    }
    return true;
}

gloox::TLSBase* LazyTls::Real() {
    // Sticky: after one failed set-up every later call gets nullptr at once, so encrypt returns
    // false and decrypt returns -1.
    if (real_ || setUpFailed_) {
        return real_.get();
    }
    // TLSDefault's init takes a CA list but does not pass it on; only setCACerts loads it.
    auto tls = std::make_unique<gloox::TLSDefault>(this, m_server);
    tls->setInitLib(m_initLib);
    if (!tls->init(m_clientKey, m_clientCerts)) {
        setUpFailed_ = true;
        return nullptr;
    }
    tls->setCACerts(m_cacerts);
    real_ = std::move(tls);
    return real_.get();
}

bool LazyTls::encrypt(const std::string& data) {
    gloox::TLSBase* tls = Real();
    return tls != nullptr && tls->encrypt(data);
}

int LazyTls::decrypt(const std::string& data) {
    gloox::TLSBase* tls = Real();
    return tls != nullptr ? tls->decrypt(data) : -1;
}

void LazyTls::cleanup() {
    if (real_) {
        real_->cleanup();
    }
}

bool LazyTls::handshake() {
    gloox::TLSBase* tls = Real();
    if (tls == nullptr) {
        // The handler still hears of the failure, with the wrapper's own certificate info, since
        // no library object exists to report it.
        m_handler->handleHandshakeResult(this, false, m_certInfo);
        return false;
    }
    return tls->handshake();
}

bool LazyTls::isSecure() const {
    // Until a handshake has built the real object, these report no security and no channel
    // binding.
    return real_ && real_->isSecure();
}

bool LazyTls::hasChannelBinding() const {
    return real_ && real_->hasChannelBinding();
}

const std::string LazyTls::channelBinding() const {
    return real_ ? real_->channelBinding() : gloox::EmptyString;
}

void LazyTls::setCACerts(const gloox::StringList& cacerts) {
    // Stored as well, so a list set before the build reaches the real object in Real.
    m_cacerts = cacerts;
    if (real_) {
        real_->setCACerts(cacerts);
    }
}

const gloox::CertInfo& LazyTls::fetchTLSInfo() const {
    return real_ ? real_->fetchTLSInfo() : m_certInfo;
}

void LazyTls::setClientCert(const std::string& clientKey, const std::string& clientCerts) {
    m_clientKey = clientKey;
    m_clientCerts = clientCerts;
    if (real_) {
        real_->setClientCert(clientKey, clientCerts);
    }
}

void LazyTls::handleEncryptedData(const gloox::TLSBase*, const std::string& data) {
    m_handler->handleEncryptedData(this, data);
}

void LazyTls::handleDecryptedData(const gloox::TLSBase*, const std::string& data) {
    m_handler->handleDecryptedData(this, data);
}

void LazyTls::handleHandshakeResult(const gloox::TLSBase*, bool success,
                                    gloox::CertInfo& certinfo) {
    m_secure = success;
    m_handler->handleHandshakeResult(this, success, certinfo);
}
