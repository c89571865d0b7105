/*
 * Implements the package-manager interface over PackageKit's D-Bus methods. Each public call
 * queues its method name and arguments onto home_, an object living on a private thread. There a
 * bus connection is opened and a PackageKitTransaction runs the call, reporting to the caller's
 * events object. Results reach the caller only through that events object, never as return values.
 * The thread starts in the constructor and is quit and joined in the destructor.
 */
#include "updater/QtPackageKit.h"

#include <QDBusConnection>
#include <QDBusError>

#include "updater/PackageKitTransaction.h"

namespace {

// Filter "none" and transaction flag "only-trusted", as PackageKit's bit fields.
constexpr qulonglong kFilterNone = 1ULL << 1;
constexpr qulonglong kOnlyTrusted = 1ULL << 1;

}  // namespace

QtPackageKit::QtPackageKit(QString busAddress, int callLimitMs)
    : busAddress_(std::move(busAddress)), callLimitMs_(callLimitMs), home_(new QObject) {
    thread_.setObjectName(QStringLiteral("packagekit"));
    // Moved before the thread starts, so every lambda that Start queues onto home_ runs on the
    // packagekit thread.
    home_->moveToThread(&thread_);
    // home_ has no parent and the destructor does not delete it; the finished signal schedules its
    // deletion, and transactions parented to it go with it.
    QObject::connect(&thread_, &QThread::finished, home_, &QObject::deleteLater);
    thread_.start();
}

QtPackageKit::~QtPackageKit() {
    // wait blocks until the event loop has returned, so no queued lambda that captured this still
    // runs once the object is gone.
    thread_.quit();
    thread_.wait();
}

void QtPackageKit::RefreshCache(std::shared_ptr<IPackageEvents> events) {
    // Forced: a release the site has just announced is newer than any cache age.
    Start(QStringLiteral("RefreshCache"), {true}, std::move(events));
}

void QtPackageKit::Resolve(const std::string& name, std::shared_ptr<IPackageEvents> events) {
    // Arguments follow the D-Bus method's order: a filter bit field first, then the list of names,
    // here holding one name.
    Start(QStringLiteral("Resolve"),
          {QVariant::fromValue(kFilterNone), QStringList{QString::fromStdString(name)}},
          std::move(events));
}

void QtPackageKit::UpdatePackage(const std::string& id, std::shared_ptr<IPackageEvents> events) {
    Start(QStringLiteral("UpdatePackages"),
          {QVariant::fromValue(kOnlyTrusted), QStringList{QString::fromStdString(id)}},
          std::move(events));
}

void QtPackageKit::Start(const QString& method, const QVariantList& args,
                         std::shared_ptr<IPackageEvents> events) {
    // Queued, so the call returns at once even on the worker thread, and the connection and
    // transaction are made on the packagekit thread.
    QMetaObject::invokeMethod(
        home_,
        [this, method, args, events = std::move(events)] {
            // An empty busAddress_ means the system bus; otherwise the connection is named after
            // its own address, so later calls with that name reuse it.
            const QDBusConnection bus =
                busAddress_.isEmpty() ? QDBusConnection::systemBus()
                                      : QDBusConnection::connectToBus(busAddress_, busAddress_);
            if (!bus.isConnected()) {
                // A missing bus is reported through the same events callback as a finished
                // transaction, with kNoService and the bus's error text.
                events->OnFinished(PackageEnd::kNoService, bus.lastError().message().toStdString());
                return;
            }
            // Owned by home_ too, so a transaction that never finished goes with the thread.
            auto* transaction = new PackageKitTransaction(bus, callLimitMs_, events);
            transaction->setParent(home_);
            transaction->Run(method, args);
        },
        Qt::QueuedConnection);
}
