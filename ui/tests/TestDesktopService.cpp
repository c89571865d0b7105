/*
 * Starts one python3 desktop-service script on a private session bus, giving it a record file in a
 * temporary folder, and reads that file back as one JSON object per line. The test reaches the
 * service over its own named bus connection, made on demand and dropped on destruction.
 */
#include "ui/tests/TestDesktopService.h"

#include <QDBusMessage>
#include <QJsonDocument>
#include <fstream>

#include "ui/tests/QtWait.h"

namespace {

constexpr int kWaitMs = 5000;

}  // namespace

TestDesktopService::TestDesktopService(const std::string& script,
                                       const std::vector<std::string>& args)
    : connectionName_(QStringLiteral("test-bus-") + QString::fromStdString(script)) {
    // Without a bus address nothing is started: service_ stays null and Ready() reports false.
    if (bus_.Address().empty()) {
        return;
    }
    std::vector<std::string> argv{"/usr/bin/python3",
                                  LUMORA_SOURCE_DIR "/ui/tests/desktop/" + script, "--record",
                                  Record(), "--ready-fd={ready}"};
    argv.insert(argv.end(), args.begin(), args.end());
    service_ = std::make_unique<ServerProcess>(
        argv, ServerProcess::Environment{{"DBUS_SESSION_BUS_ADDRESS", bus_.Address()},
                                         {"PYTHONPATH", LUMORA_SOURCE_DIR "/tests/support"}});
}

TestDesktopService::~TestDesktopService() {
    // Every call to Bus() connects under this one name, so a single disconnect drops them all.
    QDBusConnection::disconnectFromBus(connectionName_);
}

QDBusConnection TestDesktopService::Bus() const {
    return QDBusConnection::connectToBus(QString::fromStdString(bus_.Address()), connectionName_);
}

std::vector<QJsonObject> TestDesktopService::Recorded() const {
    std::vector<QJsonObject> recorded;
    std::ifstream file(Record());
    std::string line;
    while (std::getline(file, line)) {
        // A line that is not a JSON object still counts, as an empty object.
        recorded.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
    }
    return recorded;
}

bool TestDesktopService::WaitForRecorded(size_t count) const {
    // Rereads the whole record file on each poll, giving up after 5000 ms.
    return WaitUntil([&] { return Recorded().size() >= count; }, kWaitMs);
}

void TestDesktopService::Call(const QString& service, const QString& path, const QString& method,
                              const QVariantList& args) const {
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("com.veloria.test.Desktop"), method);
    call.setArguments(args);
    Bus().call(call);
}
