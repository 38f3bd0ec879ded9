#pragma once

#include "benchcommon.h"
#include "privatebus.h"
#include "subject.h"

#include <QDBusConnection>

#include <filesystem>
#include <memory>
#include <string>

namespace klb {

// A session bus of the benchmark's own with a tray on the X display, as the tray's end-to-end test
// has them: status-notifier-watcher, and gtk-sni-tray-standalone as the tray host.
class DesktopBus final {
public:
    explicit DesktopBus(const std::filesystem::path& dir);
    DesktopBus(const DesktopBus&) = delete;
    DesktopBus& operator=(const DesktopBus&) = delete;

    bool ok() const { return m_ok; }
    // DBUS_SESSION_BUS_ADDRESS=..., for a launch.
    std::string variable() const;
    QDBusConnection connection() const { return m_bus.connection(); }
    // The watcher and the host, whose CPU the tray costs beside the app's.
    Servers tray() const;
    // Until pid owns name and has an item registered with the watcher; false after timeoutMs.
    bool waitForApp(pid_t pid, const QString& name, int timeoutMs) const;

private:
    QVariant watcherProperty(const QString& property) const;
    pid_t ownerOf(const QString& name) const;

    std::filesystem::path m_dir;
    PrivateBus m_bus;
    std::unique_ptr<Subject> m_watcher;
    std::unique_ptr<Subject> m_host;
    bool m_ok = false;
};

} // namespace klb
