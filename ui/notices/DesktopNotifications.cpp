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
                                           const QIcon& icon, QObject* parent)
    : QObject(parent), connectBus_(std::move(connectBus)), bus_(QString()) {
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

void DesktopNotifications::Closed(Sent& sent) {
    const std::function<void()> onClosed = std::move(sent.onClosed);
    if (onClosed) {
        onClosed();
    }
}

void DesktopNotifications::OnServiceGone() {
    const bool was = available_;
    available_ = false;
    caps_ = {};
    std::map<uint, Sent> gone;
    gone.swap(shown_);
    for (auto& [id, sent] : gone) {
        Closed(sent);
    }
    activationTokens_.clear();
    waiting_.clear();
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

bool DesktopNotifications::Show(const QString& summary, const QString& body,
                                std::function<void()> onView, std::function<void()> onClosed,
                                const QString& replaceKey) {
    if (!available_) {
        return false;
    }
    Sent sent{std::move(onView), std::move(onClosed), replaceKey};
    if (Pending(replaceKey)) {
        waiting_[replaceKey] = Waiting{summary, body, std::move(sent)};
        return true;
    }
    Send(summary, body, std::move(sent));
    return true;
}

void DesktopNotifications::Send(const QString& summary, const QString& body, Sent sent) {
    QStringList actions;
    if (sent.onView && caps_.actions) {
        actions << kDefaultAction << QStringLiteral("查看") << kViewAction
                << QStringLiteral("查看");
    }
    // The replaced notification's owner hears of it when the service says it is gone.
    const uint replaces = ReplacedId(sent.replaceKey);
    QDBusMessage notify =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    notify << kAppName << replaces << kDesktopEntry << summary << BodyText(body) << actions
           << iconHint_ << -1;
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(notify), this);
    pending_.emplace(call, std::move(sent));
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        auto found = pending_.find(done);
        if (found == pending_.end()) {
            return;
        }
        Sent answered = std::move(found->second);
        pending_.erase(found);
        const QString replaceKey = answered.replaceKey;
        OnNotifyAnswered(done, std::move(answered));
        auto next = waiting_.find(replaceKey);
        if (next != waiting_.end()) {
            Waiting waiting = std::move(next->second);
            waiting_.erase(next);
            Send(waiting.summary, waiting.body, std::move(waiting.sent));
        }
    });
}

void DesktopNotifications::OnNotifyAnswered(QDBusPendingCallWatcher* call, Sent sent) {
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isError()) {
        Closed(sent);
        return;
    }
    Sent& kept = shown_[reply.value()];
    if (kept.onClosed && kept.replaceKey != sent.replaceKey) {
        Closed(kept);
    }
    kept = std::move(sent);
}

void DesktopNotifications::OnActivationToken(uint id, const QString& token) {
    activationTokens_[id] = token;
}

void DesktopNotifications::OnActionInvoked(uint id, const QString& action) {
    const auto found = shown_.find(id);
    if (found == shown_.end() || (action != kViewAction && action != kDefaultAction)) {
        return;
    }
    const auto token = activationTokens_.find(id);
    if (token != activationTokens_.end()) {
        // Qt's Wayland platform raises the next window it activates with this token.
        qputenv("XDG_ACTIVATION_TOKEN", token->second.toUtf8());
        activationTokens_.erase(token);
    }
    const std::function<void()> onView = found->second.onView;
    if (onView) {
        onView();
    }
}

void DesktopNotifications::OnNotificationClosed(uint id, uint) {
    activationTokens_.erase(id);
    const auto found = shown_.find(id);
    if (found == shown_.end()) {
        return;
    }
    Sent sent = std::move(found->second);
    shown_.erase(found);
    Closed(sent);
}
