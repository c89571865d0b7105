/*
 * Drives one PackageKit transaction over D-Bus without blocking. Run asks PackageKit for a
 * transaction object; Created subscribes to its signals, sends hints and calls the requested
 * method; the slots turn the signals into IPackageEvents calls. Every path ends in End, which
 * reports to events_ once, guarded by ended_, and schedules the object's deletion. error_ holds
 * the latest ErrorCode text so that Finished or Destroy can report it.
 */
#include "updater/PackageKitTransaction.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString kService = QStringLiteral("org.freedesktop.PackageKit");
const QString kTransactionInterface = QStringLiteral("org.freedesktop.PackageKit.Transaction");

// PackageKit's numbers: info "installed", exit "success" and "cancelled", percentage unknown.
constexpr uint kInfoInstalled = 1;
constexpr uint kExitSuccess = 1;
constexpr uint kExitCancelled = 3;
// PackageKit reports 101 when it cannot tell the percentage; OnPropertiesChanged turns it, and
// anything higher, into -1.
constexpr uint kPercentUnknown = 101;

// Folds PackageKit's status numbers into the updater's few stages. Any number not listed,
// including the 0 that status_ holds before the first Status property, becomes kWorking.
PackageStatus StatusOf(uint status) {
    switch (status) {
        case 1:   // wait
        case 2:   // setup
        case 30:  // waiting for lock
            return PackageStatus::kWaiting;
        case 31:  // waiting for auth
            return PackageStatus::kAuthorising;
        case 7:   // refresh cache
        case 20:  // download repository
        case 21:  // download package list
        case 27:  // loading cache
            return PackageStatus::kRefreshing;
        case 8:  // download
            return PackageStatus::kDownloading;
        case 9:   // install
        case 10:  // update
        case 11:  // cleanup
        case 16:  // commit
            return PackageStatus::kInstalling;
        default:
            return PackageStatus::kWorking;
    }
}

// An error of the bus itself, rather than of the package manager.
PackageEnd EndFor(const QDBusError& error) {
    // Sorts bus errors into a PackageKit that cannot be reached and one that did not answer in
    // time.
    switch (error.type()) {
        case QDBusError::NoReply:
        case QDBusError::Timeout:
        case QDBusError::TimedOut:
            return PackageEnd::kNoAnswer;
        case QDBusError::Disconnected:
        case QDBusError::NoServer:
        case QDBusError::ServiceUnknown:
        case QDBusError::UnknownObject:
        case QDBusError::UnknownInterface:
        case QDBusError::UnknownMethod:
            return PackageEnd::kNoService;
        default:
            break;
    }
    // A service file that names no program that starts.
    if (error.name().startsWith(QStringLiteral("org.freedesktop.DBus.Error.Spawn")))
        return PackageEnd::kNoService;
    return PackageEnd::kFailed;
}

}  // namespace

PackageKitTransaction::PackageKitTransaction(QDBusConnection bus, int callLimitMs,
                                             std::shared_ptr<IPackageEvents> events)
    : bus_(std::move(bus)), callLimitMs_(callLimitMs), events_(std::move(events)) {}

void PackageKitTransaction::Run(const QString& method, const QVariantList& args) {
    const QDBusMessage create =
        QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/PackageKit"),
                                       kService, QStringLiteral("CreateTransaction"));
    // Run returns at once; the transaction continues in Created when the reply comes.
    Call(create, [this, method, args](const QDBusMessage& reply) { Created(reply, method, args); });
}

void PackageKitTransaction::Call(const QDBusMessage& message,
                                 const std::function<void(const QDBusMessage&)>& then) {
    // The watcher is this object's child, so it goes with the transaction. A call left unanswered
    // past callLimitMs_ comes back as a NoReply error.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, callLimitMs_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, then](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                // Any failed call, whether CreateTransaction or the method itself, ends the
                // transaction through Fail; then runs only on a reply.
                if (call->isError())
                    Fail(call->error());
                else
                    then(call->reply());
            });
}

void PackageKitTransaction::Created(const QDBusMessage& reply, const QString& method,
                                    const QVariantList& args) {
    // A reply that carries no object path yields an empty path, which ends as kFailed with no
    // detail.
    const QDBusObjectPath path = QDBusPendingReply<QDBusObjectPath>(reply).value();
    path_ = path.path();
    // Signals are hooked before the method is called, so none that it sends early are missed.
    if (path_.isEmpty() || !Subscribe()) {
        End(PackageEnd::kFailed, {});
        return;
    }
    // The member is at the screen: the package manager may ask for a password.
    QDBusMessage hints =
        QDBusMessage::createMethodCall(kService, path_, kTransactionInterface, "SetHints");
    hints << QStringList{QStringLiteral("interactive=true"), QStringLiteral("background=false")};
    // Sent without waiting for a reply; it leaves on the same connection ahead of the method call.
    bus_.send(hints);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, path_, kTransactionInterface, method);
    call.setArguments(args);
    // The reply only says the transaction was taken; what it did comes as signals.
    Call(call, [](const QDBusMessage&) {});
}

bool PackageKitTransaction::Subscribe() {
    const auto on = [this](const QString& interface, const char* name, const char* slot) {
        // Each slot's signature must match the signal's D-Bus arguments, or connect fails and the
        // transaction ends as kFailed.
        return bus_.connect(kService, path_, interface, QString::fromLatin1(name), this, slot);
    };
    return on(kTransactionInterface, "Package", SLOT(OnPackage(uint, QString, QString))) &&
           on(kTransactionInterface, "ErrorCode", SLOT(OnErrorCode(uint, QString))) &&
           on(kTransactionInterface, "Finished", SLOT(OnFinished(uint, uint))) &&
           on(kTransactionInterface, "Destroy", SLOT(OnDestroy())) &&
           on(QStringLiteral("org.freedesktop.DBus.Properties"), "PropertiesChanged",
              SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList)));
}

void PackageKitTransaction::OnPackage(uint info, const QString& id, const QString&) {
    if (!ended_)
        events_->OnPackage(id.toStdString(), info == kInfoInstalled);
}

void PackageKitTransaction::OnErrorCode(uint, const QString& details) {
    // Only kept here: the latest error text overwrites any earlier one and is reported when the
    // transaction finishes or is destroyed.
    error_ = details;
}

void PackageKitTransaction::OnFinished(uint exit, uint) {
    // Exit 1 is success. A cancel without error text reports 已取消, and any other exit reports
    // error_, which may be empty.
    if (exit == kExitSuccess)
        End(PackageEnd::kSuccess, {});
    else
        End(PackageEnd::kFailed,
            error_.isEmpty() && exit == kExitCancelled ? QStringLiteral("已取消") : error_);
}

// A transaction that goes away without finishing has not done its work.
void PackageKitTransaction::OnDestroy() {
    // After Finished this does nothing, since End has already run.
    End(PackageEnd::kFailed, error_);
}

void PackageKitTransaction::OnPropertiesChanged(const QString& interface,
                                                const QVariantMap& changed, const QStringList&) {
    // PropertiesChanged is heard for every interface on the path, so only the transaction's own
    // changes count.
    if (interface != kTransactionInterface || ended_)
        return;
    const bool status = changed.contains(QStringLiteral("Status"));
    const bool percent = changed.contains(QStringLiteral("Percentage"));
    // Status and percentage are remembered separately because one signal may carry only one of
    // them: a lone Percentage of 40 is reported with the last known status.
    if (status)
        status_ = changed.value(QStringLiteral("Status")).toUInt();
    if (percent) {
        const uint value = changed.value(QStringLiteral("Percentage")).toUInt();
        percent_ = value >= kPercentUnknown ? -1 : static_cast<int>(value);
    }
    if (status || percent)
        events_->OnProgress(StatusOf(status_), percent_);
}

void PackageKitTransaction::Fail(const QDBusError& error) {
    End(EndFor(error), error.message());
}

void PackageKitTransaction::End(PackageEnd end, const QString& detail) {
    if (ended_)
        return;
    ended_ = true;
    events_->OnFinished(end, detail.toStdString());
    // Deferred so the object is not deleted inside the slot or reply handler that is still
    // running.
    deleteLater();
}
