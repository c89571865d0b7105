#pragma once
// The desktop's notification service (org.freedesktop.Notifications on the session bus).
// What the service can show is asked when it appears; a notification is sent without
// waiting for the answer, so a slow or hung service never holds up the GUI thread. The
// member's "查看" comes back to the one who sent the notification; a notification that the
// service closed, or never took, is forgotten. GUI thread only.
#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>
#include <map>

class QDBusPendingCallWatcher;

class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    struct Capabilities {
        bool markup = false;
        bool actions = false;
    };

    // connectBus: the session bus, connected once the event loop runs; icon: the picture
    // sent with every notification.
    DesktopNotifications(std::function<QDBusConnection()> connectBus, const QIcon& icon,
                         QObject* parent = nullptr);

    // The service answered on the bus (its capabilities are known).
    bool Available() const { return available_; }
    const Capabilities& Caps() const { return caps_; }
    // Notifications sent and not yet closed.
    int Outstanding() const { return static_cast<int>(pending_.size() + shown_.size()); }

    // summary and body are plain text (marked up only as the service understands).
    // onView runs when the member chooses "查看" (offered only when onView is set and the
    // service has actions); onClosed once the notification is gone (closed, expired, not
    // taken, or the service went). replaceKey: a later notification with the same
    // non-empty key replaces the earlier one instead of adding another. false without a
    // service.
    bool Show(const QString& summary, const QString& body, std::function<void()> onView,
              std::function<void()> onClosed = {}, const QString& replaceKey = {});

    // The service's own words for plain text: escaped where it reads markup.
    QString BodyText(const QString& plain) const;

signals:
    // The service came, went, or answered what it can show.
    void availabilityChanged(bool available);

private slots:
    void OnActivationToken(uint id, const QString& token);
    void OnActionInvoked(uint id, const QString& action);
    void OnNotificationClosed(uint id, uint reason);

private:
    struct Sent {
        std::function<void()> onView;
        std::function<void()> onClosed;
        QString replaceKey;
    };
    struct Waiting {
        QString summary;
        QString body;
        Sent sent;
    };
    void Connect();
    void AskCapabilities();
    void OnServiceGone();
    void OnNotifyAnswered(QDBusPendingCallWatcher* call, Sent sent);
    uint ReplacedId(const QString& replaceKey) const;
    bool Pending(const QString& replaceKey) const;
    void Send(const QString& summary, const QString& body, Sent sent);
    static void Closed(Sent& sent);

    std::function<QDBusConnection()> connectBus_;
    QDBusConnection bus_;
    QVariantMap iconHint_;
    bool available_ = false;
    Capabilities caps_;
    // Sent, and the service has not said under which id yet.
    std::map<QDBusPendingCallWatcher*, Sent> pending_;
    // Shown by the service, by its id.
    std::map<uint, Sent> shown_;
    // The newest of a replacing kind, held until the service named the one it replaces.
    std::map<QString, Waiting> waiting_;
    // The desktop's leave to raise a window, handed over with the member's action.
    std::map<uint, QString> activationTokens_;
};
