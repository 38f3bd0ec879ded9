#pragma once

#include "desktopnotifier.h"

#include <QDBusConnection>
#include <QHash>

namespace klb {

// DesktopNotifier over org.freedesktop.Notifications on the session bus: each key's notification
// replaces its last one by the id the server gave it (replaces_id), with the app's name and icon.
class FreedesktopNotifier final : public DesktopNotifier {
    Q_OBJECT

public:
    FreedesktopNotifier(QDBusConnection bus, QString appName, QString iconName, QString desktopEntry,
                        QObject* parent = nullptr);

    QFuture<bool> show(const QString& key, const QString& summary, const QString& body,
                       const QList<Action>& actions = {}) override;

private slots:
    // The server's signals, by name (QtDBus connects them so).
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    const QString m_appName;
    const QString m_iconName;
    const QString m_desktopEntry;
    QHash<QString, uint> m_ids;
    bool m_absenceSaid = false;
};

} // namespace klb
