/*
 * Shows notifications through the server's Notify call without blocking, and translates between
 * the caller's keys and the server's ids. m_ids holds that link: a successful reply fills it, the
 * server's signals are looked up in it, and a close removes the entry. The result of show arrives
 * through its future once the event loop has delivered the reply.
 */
#include "freedesktopnotifier.h"

#include "console.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPromise>
#include <QVariantMap>

#include <memory>

namespace klb {

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, QString appName, QString iconName, QString desktopEntry,
                                         QObject* parent)
    : DesktopNotifier(parent)
    , m_bus(std::move(bus))
    , m_appName(std::move(appName))
    , m_iconName(std::move(iconName))
    , m_desktopEntry(std::move(desktopEntry))
{
    m_bus.connect(service, path, service, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service, path, service, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

QFuture<bool> FreedesktopNotifier::show(const QString& key, const QString& summary, const QString& body,
                                        const QList<Action>& actions)
{
    // QPromise can only be moved, so a shared pointer keeps it alive in the lambda until the reply
    // comes.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> shown = promise->future();
    // The protocol wants one flat list of key, label, key, label: two actions make four strings.
    QStringList pairs;
    for (const Action& action : actions)
        pairs << action.key << action.label;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), m_desktopEntry}};
    // An id of 0 asks for a new notification, a known one replaces it; -1 leaves the expiry to the
    // server. The integer types matter, as they form the call's D-Bus signature.
    call << m_appName << m_ids.value(key, 0) << m_iconName << summary << body << pairs << hints << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key, promise](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<uint> reply = *done;
        const bool ok = !reply.isError();
        if (ok) {
            // The server may give a new id, so the latest one is kept for the next replacement.
            m_ids.insert(key, reply.value());
            // A success rearms the message below: of several failures in a row only the first is
            // printed.
            m_absenceSaid = false;
        } else if (!std::exchange(m_absenceSaid, true)) {
            Console::line(QStringLiteral("notifications: cannot show one: %1").arg(reply.error().message()));
        }
        promise->addResult(ok);
        promise->finish();
    });
    return shown;
}

void FreedesktopNotifier::onActionInvoked(uint id, const QString& action)
{
    // The signals may also concern other programs' notifications; their ids have no key here and
    // are dropped.
    if (const QString key = m_ids.key(id); !key.isEmpty())
        emit actionInvoked(key, action);
}

void FreedesktopNotifier::onClosed(uint id, uint)
{
    const QString key = m_ids.key(id);
    if (key.isEmpty())
        return;
    // Removed before the signal goes out, so a handler that shows the same key again starts a new
    // notification instead of naming the closed id.
    m_ids.remove(key);
    emit closed(key);
}

} // namespace klb
