#pragma once
// A desktop service played by a small program of ours (ui/tests/desktop/*.py) on a session
// bus of the test's own: it records what the client asked of it, one JSON line per call, and
// takes the test's requests (the member's actions) on a test interface of its own.
#include <QDBusConnection>
#include <QJsonObject>
#include <QVariantList>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ServerProcess.h"
#include "tests/support/SessionBus.h"
#include "tests/support/TempFolder.h"

class TestDesktopService {
public:
    // script: a file of ui/tests/desktop/; args: its own options.
    TestDesktopService(const std::string& script, const std::vector<std::string>& args);
    ~TestDesktopService();
    TestDesktopService(const TestDesktopService&) = delete;
    TestDesktopService& operator=(const TestDesktopService&) = delete;

    bool Ready() const { return service_ && !service_->ReadyLine().empty(); }
    // For DBUS_SESSION_BUS_ADDRESS of a program under test.
    const std::string& BusAddress() const { return bus_.Address(); }
    // The test's own connection to the bus, as the client's code gets it.
    QDBusConnection Bus() const;
    // The calls recorded so far, oldest first; waits (with events) until there are count.
    std::vector<QJsonObject> Recorded() const;
    bool WaitForRecorded(size_t count) const;
    // A method of the test interface com.veloria.test.Desktop of the service's object.
    void Call(const QString& service, const QString& path, const QString& method,
              const QVariantList& args) const;

private:
    std::string Record() const { return folder_.Path() + "record.jsonl"; }

    TempFolder folder_;
    // Only the service under test: the machine's own (its keyring, say) start nowhere.
    SessionBus bus_{SessionBus::Services::OnlyStarted};
    std::unique_ptr<ServerProcess> service_;
    QString connectionName_;
};
