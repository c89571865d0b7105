#pragma once
// System-wide keys where the desktop lets no client grab one (Wayland): the desktop's
// global-shortcuts portal (org.freedesktop.portal.GlobalShortcuts). The client proposes
// its key; the desktop asks the member to confirm it (or to choose another) and reports
// each press. Whether the portal is there is asked once the event loop runs; until it
// answered, and where it is missing, Available() is false. GUI thread only; every call on
// the bus waits for nothing.
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <functional>
#include <map>

#include "platform/GlobalHotKey.h"

class PortalGlobalShortcuts : public QObject, public IGlobalHotKey {
    Q_OBJECT
public:
    // onPressed gets the id of a registered key when the desktop reports its press.
    PortalGlobalShortcuts(std::function<QDBusConnection()> connectBus,
                          std::function<void(int id)> onPressed, QObject* parent = nullptr);

    bool Available() const override { return available_; }
    // 0 once the key is proposed to the desktop; kHotKeyNotSupported without the portal.
    int Register(int id, unsigned modifiers, unsigned virtualKey) override;
    void Unregister(int id) override;

    // The portal's words for a key: "CTRL+ALT+Z".
    static QString Trigger(unsigned modifiers, unsigned virtualKey);

signals:
    void availabilityChanged(bool available);

private slots:
    void OnActivated(const QDBusObjectPath& session, const QString& shortcut, qulonglong timestamp,
                     const QVariantMap& options);
    void OnSessionCreated(uint response, const QVariantMap& results);

private:
    void Connect();
    // Calls a portal method whose answer comes as a Response signal of a request object,
    // to the slot onResponse (none: the answer is not needed).
    void Request(const QString& method, QVariantList args, const char* onResponse);
    void CreateSession();
    void Bind();

    std::function<QDBusConnection()> connectBus_;
    std::function<void(int)> onPressed_;
    QDBusConnection bus_;
    bool available_ = false;
    QString session_;
    bool sessionAsked_ = false;
    int requests_ = 0;
    // id → trigger, to bind once the session is there.
    std::map<int, QString> keys_;
};
