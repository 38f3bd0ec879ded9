#pragma once

#include "trayhost.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QSet>

namespace klb {

// The tray as StatusNotifierItem hosts have it: the watcher on the session
// bus says whether a host is registered; its coming and going, and that of
// the watcher itself, are followed, so present() asks nothing. The bus going
// away takes the tray with it. Hosts that own a name of their own
// (org.kde.StatusNotifierHost-…) are watched by it too: some watchers never
// say that a host which crashed is gone, and when the last of those names
// goes, no host is there whatever the watcher says.
class StatusNotifierHost final : public QObject, public TrayHost {
    Q_OBJECT

public:
    explicit StatusNotifierHost(QDBusConnection bus, QObject* parent = nullptr);

    bool present() const override { return m_present; }
    void onChanged(Changed changed) override { m_changed = std::move(changed); }
    void askListed(Listed answer) override;

private slots:
    void refresh();
    // The bus itself gone: no host can show the item any more.
    void lost() { set(false); }
    void ownerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    // What the watcher says, weighed against the hosts' own names.
    void set(bool registered);
    static bool isHostName(const QString& name);
    void listHosts();
    // One of the watcher's properties, its answer to come.
    QDBusPendingCallWatcher* askWatcher(const QString& property);
    void askOwners(const QStringList& entries, const Listed& answer);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    bool m_present = false;
    bool m_registered = false;
    // The hosts' names now on the bus; once one was seen, a host is known by its name.
    QSet<QString> m_hostNames;
    bool m_hostsHaveNames = false;
    // Bumped by every refresh: only the newest answer counts.
    int m_asked = 0;
    Changed m_changed;
};

} // namespace klb
