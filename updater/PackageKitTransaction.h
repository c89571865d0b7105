#pragma once
// One PackageKit transaction: made by CreateTransaction, given its hints, asked one method,
// and followed through its signals until Finished. Lives on the package manager's thread and
// deletes itself once it has reported its end.
#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "updater/IPackageEvents.h"

class QDBusError;
class QDBusMessage;

class PackageKitTransaction : public QObject {
    Q_OBJECT
public:
    PackageKitTransaction(QDBusConnection bus, int callLimitMs,
                          std::shared_ptr<IPackageEvents> events);

    void Run(const QString& method, const QVariantList& args);

private slots:
    void OnPackage(uint info, const QString& id, const QString& summary);
    void OnErrorCode(uint code, const QString& details);
    void OnFinished(uint exit, uint runtime);
    void OnDestroy();
    void OnPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);

private:
    void Call(const QDBusMessage& message, const std::function<void(const QDBusMessage&)>& then);
    void Created(const QDBusMessage& reply, const QString& method, const QVariantList& args);
    bool Subscribe();
    void Fail(const QDBusError& error);
    void End(PackageEnd end, const QString& detail);

    QDBusConnection bus_;
    int callLimitMs_;
    std::shared_ptr<IPackageEvents> events_;
    QString path_;
    uint status_ = 0;
    int percent_ = -1;
    QString error_;
    bool ended_ = false;
};
