#pragma once
// A Secret Service that never answers: a small program (silent_secret_service.py) owns
// org.freedesktop.secrets on a private session bus and keeps every call it gets unanswered,
// as a hung keyring does. Ready() is false when it could not start; tests then skip.
#include <memory>
#include <string>

#include "tests/support/ServerProcess.h"
#include "tests/support/SessionBus.h"

class SilentSecretService {
public:
    SilentSecretService();
    SilentSecretService(const SilentSecretService&) = delete;
    SilentSecretService& operator=(const SilentSecretService&) = delete;

    bool Ready() const { return service_ && !service_->ReadyLine().empty(); }
    // For DBUS_SESSION_BUS_ADDRESS.
    const std::string& BusAddress() const { return bus_.Address(); }

private:
    SessionBus bus_{SessionBus::Services::OnlyStarted};
    std::unique_ptr<ServerProcess> service_;
};
