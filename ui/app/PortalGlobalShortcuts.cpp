/*
 * Registers global hot keys through the desktop portal over D-Bus. Connect runs once from the
 * event loop, probes the portal's version property, and only on success subscribes to Activated
 * and reports availability. Register stores each id's trigger and binds all keys in one portal
 * session, asking for the session once. Unregister ends the session and asks for a new one with
 * the keys that remain. Replies come through Request, which subscribes to the per-token response
 * path before calling. Presses are mapped back from "key-<id>" names to onPressed.
 */
#include "ui/app/PortalGlobalShortcuts.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kKeyPrefix = QStringLiteral("key-");

// One shortcut as the portal takes it: (sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// Marshals one shortcut as a (sa{sv}) structure. The constructor registers it, so lists of
// shortcuts can travel in a QVariant.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// The path of the request object that answers a call made with this token.
QString RequestPath(const QDBusConnection& bus, const QString& token) {
    // The unique name ":1.42" becomes "1_42", giving the path .../request/1_42/<token> that the
    // portal uses for its Request object.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

}  // namespace

Q_DECLARE_METATYPE(PortalShortcut)

PortalGlobalShortcuts::PortalGlobalShortcuts(std::function<QDBusConnection()> connectBus,
                                             std::function<void(int)> onPressed, QObject* parent)
    : QObject(parent),
      connectBus_(std::move(connectBus)),
      onPressed_(std::move(onPressed)),
      bus_(QString()) {
    // Both the single shortcut and the list are registered, because BindShortcuts sends a(sa{sv}).
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // The bus matches the slot's types by name, known once registered.
    qRegisterMetaType<QDBusObjectPath>();
    // Not while the first window is being put on the screen.
    QTimer::singleShot(0, this, &PortalGlobalShortcuts::Connect);
}

// Digits and capital letters map to themselves, and 112..123 map to F1..F12 (115 gives "F4").
// Anything else gives an empty string, which Register reports as kHotKeyBadKey. Modifiers come in
// CTRL, ALT, SHIFT order, so Ctrl+Shift+'Z' gives "CTRL+SHIFT+Z".
QString PortalGlobalShortcuts::Trigger(unsigned modifiers, unsigned virtualKey) {
    QString key;
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z')) {
        key = QChar(static_cast<char16_t>(virtualKey));
    } else if (virtualKey >= 112 && virtualKey <= 123) {
        key = QStringLiteral("F%1").arg(virtualKey - 111);
    } else {
        return {};
    }
    QString trigger;
    trigger += (modifiers & kHotKeyModControl) != 0 ? QStringLiteral("CTRL+") : QString();
    trigger += (modifiers & kHotKeyModAlt) != 0 ? QStringLiteral("ALT+") : QString();
    trigger += (modifiers & kHotKeyModShift) != 0 ? QStringLiteral("SHIFT+") : QString();
    return trigger + key;
}

void PortalGlobalShortcuts::Connect() {
    bus_ = connectBus_();
    if (!bus_.isConnected()) {
        return;
    }
    // The version read only serves as a probe. On an error, available_ stays false and no signal
    // is sent.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << kInterface << QStringLiteral("version");
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (QDBusPendingReply<QDBusVariant>(*done).isError()) {
            return;
        }
        // Activated is subscribed only once the probe succeeds, so presses arrive only while
        // available.
        bus_.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                     SLOT(OnActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        available_ = true;
        emit availabilityChanged(true);
    });
}

int PortalGlobalShortcuts::Register(int id, unsigned modifiers, unsigned virtualKey) {
    // Before the probe's reply this returns kHotKeyNotSupported. A later availabilityChanged tells
    // the caller it can try again.
    if (!available_) {
        return kHotKeyNotSupported;
    }
    const QString trigger = Trigger(modifiers, virtualKey);
    if (trigger.isEmpty()) {
        return kHotKeyBadKey;
    }
    // A repeated id replaces its trigger. The result is 0 even though the portal binds later, and
    // the portal may bind another key.
    keys_[id] = trigger;
    if (!session_.isEmpty()) {
        Bind();
    } else if (!sessionAsked_) {
        // sessionAsked_ stops several Register calls from opening several sessions. Keys added
        // while waiting are bound in OnSessionCreated.
        CreateSession();
    }
    return 0;
}

// The portal cannot take back one key: the session with all of them ends, and the keys
// that stay are proposed in a new one.
void PortalGlobalShortcuts::Unregister(int id) {
    // An unknown id does nothing. With no session yet, the key just leaves keys_, and the pending
    // session later binds the rest.
    if (keys_.erase(id) == 0 || session_.isEmpty()) {
        return;
    }
    bus_.asyncCall(QDBusMessage::createMethodCall(kService, session_,
                                                  QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")));
    session_.clear();
    sessionAsked_ = false;
    if (!keys_.empty()) {
        CreateSession();
    }
}

void PortalGlobalShortcuts::Request(const QString& method, QVariantList args,
                                    const char* onResponse) {
    // The counter makes each token unique for this object. The response subscription is made
    // before the call, so a fast reply cannot be missed.
    const QString token = QStringLiteral("lumora%1").arg(++requests_);
    if (onResponse != nullptr) {
        bus_.connect(kService, RequestPath(bus_, token),
                     QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                     this, onResponse);
    }
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    // CreateSession also needs a session handle token; the same token is used for both.
    if (method == QLatin1String("CreateSession")) {
        options.insert(QStringLiteral("session_handle_token"), token);
    }
    args << options;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(args);
    bus_.asyncCall(call);
}

void PortalGlobalShortcuts::CreateSession() {
    sessionAsked_ = true;
    Request(QStringLiteral("CreateSession"), {}, SLOT(OnSessionCreated(uint, QVariantMap)));
}

void PortalGlobalShortcuts::Bind() {
    QList<PortalShortcut> shortcuts;
    // Each bind sends every stored key, named "key-<id>", in one call.
    for (const auto& [id, trigger] : keys_) {
        shortcuts.append(
            {kKeyPrefix + QString::number(id),
             {{QStringLiteral("description"), QStringLiteral("显示或隐藏Veloria网桌面")},
              {QStringLiteral("preferred_trigger"), trigger}}});
    }
    Request(
        QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString()},
        // The member may choose another key or none; the presses tell which was bound.
        nullptr);
}

void PortalGlobalShortcuts::OnSessionCreated(uint response, const QVariantMap& results) {
    const QString session = results.value(QStringLiteral("session_handle")).toString();
    // A non-zero response or a missing handle clears sessionAsked_, so the next Register asks
    // again.
    if (response != 0 || session.isEmpty()) {
        sessionAsked_ = false;
        return;
    }
    session_ = session;
    if (!keys_.empty()) {
        Bind();
    }
}

void PortalGlobalShortcuts::OnActivated(const QDBusObjectPath& session, const QString& shortcut,
                                        qulonglong, const QVariantMap&) {
    // Presses from another session or with foreign names are ignored.
    if (session.path() != session_ || !shortcut.startsWith(kKeyPrefix)) {
        return;
    }
    bool number = false;
    // "key-7" gives 7. An id that is no longer in keys_ is dropped.
    const int id = shortcut.mid(kKeyPrefix.size()).toInt(&number);
    if (number && keys_.count(id) != 0 && onPressed_) {
        onPressed_(id);
    }
}
