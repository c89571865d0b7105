#pragma once
// The desktop's notification service (org.freedesktop.Notifications on the session bus).
// What the service can show is asked when it appears; a notification is sent without
// waiting for the answer, so a slow or hung service never holds up the GUI thread. A
// notification counts as shown only once the service has answered with its id: one that
// the service refused or did not answer in time goes back to its sender, who shows it
// another way. The member's "查看" acts once: the notification is closed with it. GUI
// thread only.
#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QString>
#include <chrono>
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

    // A service answers a notification within milliseconds; one that has not after this
    // long is taken to be hung.
    static constexpr std::chrono::milliseconds kAnswerWithin{10000};

    struct Notification {
        // Plain text (marked up only as the service understands).
        QString summary;
        QString body;
        // The member chose "查看" (offered only when set and the service has actions); the
        // notification is closed with it.
        std::function<void()> onView;
        // The notification is gone: shown is true once it was shown and then closed,
        // expired, acted on or lost with the service; false when the service never took it
        // (refused, no answer within answerWithin, or gone first).
        std::function<void(bool shown)> onClosed;
        // A later notification with the same non-empty key replaces the earlier one
        // instead of adding another.
        QString replaceKey;
    };

    // connectBus: the session bus, connected once the event loop runs; icon: the picture
    // sent with every notification; answerWithin: how long a notification waits for the
    // service's answer.
    DesktopNotifications(std::function<QDBusConnection()> connectBus, const QIcon& icon,
                         std::chrono::milliseconds answerWithin = kAnswerWithin,
                         QObject* parent = nullptr);

    // The service answered on the bus (its capabilities are known).
    bool Available() const { return available_; }
    const Capabilities& Caps() const { return caps_; }
    // Notifications sent and not yet closed.
    int Outstanding() const { return static_cast<int>(pending_.size() + shown_.size()); }
    // The desktop's leaves to raise a window that are kept: one at most for each of our
    // notifications that is open.
    int ActivationTokensKept() const { return static_cast<int>(activationTokens_.size()); }

    // false without a service (onClosed is not called then).
    bool Show(Notification notification);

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
    void Connect();
    void AskCapabilities();
    void OnServiceGone();
    void OnNotifyAnswered(QDBusPendingCallWatcher* call, Notification sent);
    uint ReplacedId(const QString& replaceKey) const;
    bool Pending(const QString& replaceKey) const;
    void Send(Notification notification);
    void CloseNotification(uint id);
    static void Closed(Notification& sent, bool shown);

    std::function<QDBusConnection()> connectBus_;
    const std::chrono::milliseconds answerWithin_;
    QDBusConnection bus_;
    QVariantMap iconHint_;
    bool available_ = false;
    Capabilities caps_;
    // Sent, and the service has not said under which id yet.
    std::map<QDBusPendingCallWatcher*, Notification> pending_;
    // Shown by the service, by its id.
    std::map<uint, Notification> shown_;
    // The newest of a replacing kind, held until the service named the one it replaces.
    std::map<QString, Notification> waiting_;
    // The desktop's leave to raise a window, handed over with the member's action; only
    // for notifications in shown_, as the service may name any id.
    std::map<uint, QString> activationTokens_;
};
