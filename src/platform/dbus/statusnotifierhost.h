#pragma once

#include "trayhost.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QObject>

namespace klb {

// The tray as StatusNotifierItem hosts have it: the watcher on the session
// bus says whether a host is registered; its coming and going, and that of
// the watcher itself, are followed, so present() asks nothing. The bus going
// away takes the tray with it.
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

private:
    void set(bool present);
    // One of the watcher's properties, its answer to come.
    QDBusPendingCallWatcher* askWatcher(const QString& property);
    void askOwners(const QStringList& entries, const Listed& answer);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    bool m_present = false;
    // Bumped by every refresh: only the newest answer counts.
    int m_asked = 0;
    Changed m_changed;
};

} // namespace klb
