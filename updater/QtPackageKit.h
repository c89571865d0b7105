#pragma once
// The desktop's package manager over D-Bus: PackageKit (org.freedesktop.PackageKit on the
// system bus). Every transaction runs on a thread of its own with an event loop, so neither
// the window nor the worker ever waits on the bus.
#include <QObject>
#include <QString>
#include <QThread>
#include <QVariantList>

#include "updater/IPackageManager.h"

class QtPackageKit : public IPackageManager {
public:
    // busAddress: empty for the system bus; tests name a bus of their own. callLimitMs: how
    // long a method call may wait for its reply.
    QtPackageKit(QString busAddress, int callLimitMs);
    ~QtPackageKit() override;
    QtPackageKit(const QtPackageKit&) = delete;
    QtPackageKit& operator=(const QtPackageKit&) = delete;

    void RefreshCache(std::shared_ptr<IPackageEvents> events) override;
    void Resolve(const std::string& name, std::shared_ptr<IPackageEvents> events) override;
    void UpdatePackage(const std::string& id, std::shared_ptr<IPackageEvents> events) override;

private:
    void Start(const QString& method, const QVariantList& args,
               std::shared_ptr<IPackageEvents> events);

    QString busAddress_;
    int callLimitMs_;
    QThread thread_;
    QObject* home_;  // lives on thread_; what the transactions are started from
};
