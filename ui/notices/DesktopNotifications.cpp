#include "ui/notices/DesktopNotifications.h"

#include <algorithm>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QTimer>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kAppName = QStringLiteral("Veloria网桌面");
// The name of the installed menu entry and icon.
const QString kDesktopEntry = QStringLiteral("com.veloria.lumora");
const QString kViewAction = QStringLiteral("view");
const QString kDefaultAction = QStringLiteral("default");
constexpr int kIconSize = 48;

// The picture of a notification as the service takes it inline: (iiibiiay), RGBA rows.
struct NotificationImage {
    QImage rgba;
};

QDBusArgument& operator<<(QDBusArgument& argument, const NotificationImage& image) {
    const QImage& rgba = image.rgba;
    argument.beginStructure();
    argument << rgba.width() << rgba.height() << static_cast<int>(rgba.bytesPerLine()) << true << 8
             << 4
             << QByteArray(reinterpret_cast<const char*>(rgba.constBits()),
                           static_cast<int>(rgba.sizeInBytes()));
    argument.endStructure();
    return argument;
}

// Only sent, never read; the bus type system asks for both directions.
const QDBusArgument& operator>>(const QDBusArgument& argument, NotificationImage&) {
    return argument;
}

}  // namespace

Q_DECLARE_METATYPE(NotificationImage)

DesktopNotifications::DesktopNotifications(std::function<QDBusConnection()> connectBus,
                                           const QIcon& icon,
                                           std::chrono::milliseconds answerWithin, QObject* parent)
    : QObject(parent),
      connectBus_(std::move(connectBus)),
      answerWithin_(answerWithin),
      bus_(QString()) {
    qDBusRegisterMetaType<NotificationImage>();
    const QImage picture = icon.pixmap(kIconSize, kIconSize).toImage();
    if (!picture.isNull()) {
        iconHint_.insert(QStringLiteral("image-data"),
                         QVariant::fromValue(
                             NotificationImage{picture.convertToFormat(QImage::Format_RGBA8888)}));
    }
    iconHint_.insert(QStringLiteral("desktop-entry"), kDesktopEntry);
    // Not while the first window is being put on the screen.
    QTimer::singleShot(0, this, &DesktopNotifications::Connect);
}

void DesktopNotifications::Connect() {
    bus_ = connectBus_();
    if (!bus_.isConnected()) {
        return;
    }
    auto* watcher =
        new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                OnServiceGone();
                if (!owner.isEmpty()) {
                    AskCapabilities();
                }
            });
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                 SLOT(OnActivationToken(uint, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(OnActionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(OnNotificationClosed(uint, uint)));
    AskCapabilities();
}

// Also starts a service that the bus activates on demand.
void DesktopNotifications::AskCapabilities() {
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                            QStringLiteral("GetCapabilities"));
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QStringList> reply = *done;
        if (reply.isError()) {
            return;
        }
        const QStringList caps = reply.value();
        caps_.markup = caps.contains(QStringLiteral("body-markup"));
        caps_.actions = caps.contains(QStringLiteral("actions"));
        available_ = true;
        emit availabilityChanged(true);
    });
}

void DesktopNotifications::Closed(Notification& sent, bool shown) {
    const std::function<void(bool)> onClosed = std::move(sent.onClosed);
    if (onClosed) {
        onClosed(shown);
    }
}

void DesktopNotifications::OnServiceGone() {
    const bool was = available_;
    available_ = false;
    caps_ = {};
    std::map<uint, Notification> gone;
    gone.swap(shown_);
    for (auto& [id, sent] : gone) {
        Closed(sent, true);
    }
    activationTokens_.clear();
    // Never sent: their senders show them another way. Those still unanswered hear it
    // from the bus, which fails their calls.
    std::map<QString, Notification> unsent;
    unsent.swap(waiting_);
    for (auto& [key, sent] : unsent) {
        Closed(sent, false);
    }
    if (was) {
        emit availabilityChanged(false);
    }
}

QString DesktopNotifications::BodyText(const QString& plain) const {
    return caps_.markup ? plain.toHtmlEscaped() : plain;
}

uint DesktopNotifications::ReplacedId(const QString& replaceKey) const {
    if (replaceKey.isEmpty()) {
        return 0;
    }
    for (const auto& [id, sent] : shown_) {
        if (sent.replaceKey == replaceKey) {
            return id;
        }
    }
    return 0;
}

bool DesktopNotifications::Pending(const QString& replaceKey) const {
    return !replaceKey.isEmpty() &&
           std::any_of(pending_.begin(), pending_.end(), [replaceKey](const auto& call) {
               return call.second.replaceKey == replaceKey;
           });
}

bool DesktopNotifications::Show(Notification notification) {
    if (!available_) {
        return false;
    }
    if (Pending(notification.replaceKey)) {
        // A newer one of the kind replaces one that waits, as the service would.
        waiting_[notification.replaceKey] = std::move(notification);
        return true;
    }
    Send(std::move(notification));
    return true;
}

void DesktopNotifications::Send(Notification sent) {
    QStringList actions;
    if (sent.onView && caps_.actions) {
        actions << kDefaultAction << QStringLiteral("查看") << kViewAction
                << QStringLiteral("查看");
    }
    // The replaced notification's owner hears of it when the service says it is gone.
    const uint replaces = ReplacedId(sent.replaceKey);
    QDBusMessage notify =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    notify << kAppName << replaces << kDesktopEntry << sent.summary << BodyText(sent.body)
           << actions << iconHint_ << -1;
    auto* call = new QDBusPendingCallWatcher(
        bus_.asyncCall(notify, static_cast<int>(answerWithin_.count())), this);
    pending_.emplace(call, std::move(sent));
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        auto found = pending_.find(done);
        if (found == pending_.end()) {
            return;
        }
        Notification answered = std::move(found->second);
        pending_.erase(found);
        const QString replaceKey = answered.replaceKey;
        OnNotifyAnswered(done, std::move(answered));
        auto next = waiting_.find(replaceKey);
        if (next != waiting_.end()) {
            Notification waiting = std::move(next->second);
            waiting_.erase(next);
            Send(std::move(waiting));
        }
    });
}

// An error here is also the answer that never came (the call's time ran out) and the
// service that went before answering.
void DesktopNotifications::OnNotifyAnswered(QDBusPendingCallWatcher* call, Notification sent) {
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isError()) {
        Closed(sent, false);
        return;
    }
    Notification& kept = shown_[reply.value()];
    if (kept.onClosed && kept.replaceKey != sent.replaceKey) {
        Closed(kept, true);
    }
    kept = std::move(sent);
}

void DesktopNotifications::OnActivationToken(uint id, const QString& token) {
    if (shown_.count(id) != 0) {
        activationTokens_[id] = token;
    }
}

// A service may send the action again (a second click, a repeat); the notification has
// done its work with the first and is closed.
void DesktopNotifications::OnActionInvoked(uint id, const QString& action) {
    const auto found = shown_.find(id);
    if (found == shown_.end() || (action != kViewAction && action != kDefaultAction)) {
        return;
    }
    Notification acted = std::move(found->second);
    shown_.erase(found);
    const auto token = activationTokens_.find(id);
    if (token != activationTokens_.end()) {
        // Qt's Wayland platform raises the next window it activates with this token.
        qputenv("XDG_ACTIVATION_TOKEN", token->second.toUtf8());
        activationTokens_.erase(token);
    }
    CloseNotification(id);
    if (acted.onView) {
        acted.onView();
    }
    Closed(acted, true);
}

// Not waited for: its NotificationClosed finds the notification already gone.
void DesktopNotifications::CloseNotification(uint id) {
    QDBusMessage close = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                        QStringLiteral("CloseNotification"));
    close << id;
    bus_.asyncCall(close, static_cast<int>(answerWithin_.count()));
}

void DesktopNotifications::OnNotificationClosed(uint id, uint) {
    activationTokens_.erase(id);
    const auto found = shown_.find(id);
    if (found == shown_.end()) {
        return;
    }
    Notification sent = std::move(found->second);
    shown_.erase(found);
    Closed(sent, true);
}
