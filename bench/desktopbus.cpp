/*
 * Sets up a small desktop on a session bus of its own: a tray watcher and a tray host, each
 * started as a separate process with its own home and runtime directories. The order matters: the
 * bus gives the address the others need, the watcher must hold its name before the host starts,
 * and the host must have registered before the desktop counts as ready. Each wait polls the bus
 * until a condition holds or time runs out.
 */
#include "desktopbus.h"

#include "benchclock.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

#include <functional>
#include <vector>

namespace klb {

namespace {

const QString Watcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// Asks every 50 ms, and once more after the last sleep, so even a timeout of 0 asks once. The time
// done() itself takes isn't counted and comes on top.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (done())
            return true;
        sleepMs(50);
    }
    return done();
}

} // namespace

DesktopBus::DesktopBus(const std::filesystem::path& dir)
    : m_dir(dir)
{
    // Everything under dir is deleted, so that settings and caches of an earlier run can't carry
    // over; dir must hold nothing else.
    std::filesystem::remove_all(m_dir);
    for (const char* sub : {"home", "config", "cache", "runtime"})
        std::filesystem::create_directories(m_dir / sub);
    // A runtime directory has to be accessible to its owner alone; replace also drops the group
    // and other rights that the umask left.
    std::filesystem::permissions(m_dir / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    QProcessEnvironment busEnv;
    busEnv.insert(QStringLiteral("PATH"), QString::fromStdString(envText("PATH")));
    busEnv.insert(QStringLiteral("HOME"), QString::fromStdString((m_dir / "home").string()));
    if (!m_bus.start(QString::fromStdString(m_dir.string()), busEnv)) {
        log("desktop: cannot start a private session bus");
        return;
    }
    const std::vector<std::string> env = {
        "PATH=" + envText("PATH"),
        "DISPLAY=" + envText("DISPLAY"),
        "HOME=" + (m_dir / "home").string(),
        "XDG_CONFIG_HOME=" + (m_dir / "config").string(),
        "XDG_CACHE_HOME=" + (m_dir / "cache").string(),
        "XDG_RUNTIME_DIR=" + (m_dir / "runtime").string(),
        variable(),
        "LC_ALL=C.UTF-8",
        "GDK_BACKEND=x11",
        // No accessibility bus here for GTK to look for.
        "NO_AT_BRIDGE=1",
    };
    m_watcher = std::make_unique<Subject>(std::vector<std::string>{"/usr/bin/status-notifier-watcher"}, env);
    // The host looks for the watcher by this name, so it is started once the name is on the bus.
    if (!m_bus.waitForName(Watcher, 10000)) {
        log("desktop: status-notifier-watcher never came onto the bus");
        return;
    }
    m_host = std::make_unique<Subject>(std::vector<std::string>{"/usr/bin/gtk-sni-tray-standalone", "--bottom"}, env);
    // The app sees a tray only once a host has told the watcher it is there.
    m_ok =
        waitUntil([this] { return watcherProperty(QStringLiteral("IsStatusNotifierHostRegistered")).toBool(); }, 10000);
    if (!m_ok)
        log("desktop: gtk-sni-tray-standalone never registered with the watcher");
}

std::string DesktopBus::variable() const
{
    return "DBUS_SESSION_BUS_ADDRESS=" + m_bus.address().toStdString();
}

Servers DesktopBus::tray() const
{
    Servers pids;
    // Either pointer is null if the constructor returned early; the list is then shorter or empty.
    for (const auto* process : {m_watcher.get(), m_host.get()})
        if (process)
            pids.push_back(process->pid());
    return pids;
}

bool DesktopBus::waitForApp(pid_t pid, const QString& name, int timeoutMs) const
{
    return waitUntil(
        [&] {
            // Two conditions, both on the same process: it owns the name, and one of the
            // registered tray items is its own.
            if (ownerOf(name) != pid)
                return false;
            // "service/path" or the service alone.
            const QStringList items = watcherProperty(QStringLiteral("RegisteredStatusNotifierItems")).toStringList();
            for (const QString& item : items)
                if (ownerOf(item.section(QLatin1Char('/'), 0, 0)) == pid)
                    return true;
            return false;
        },
        timeoutMs);
}

QVariant DesktopBus::watcherProperty(const QString& property) const
{
    QDBusMessage get =
        QDBusMessage::createMethodCall(Watcher, QStringLiteral("/StatusNotifierWatcher"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({Watcher, property});
    const QDBusMessage reply = connection().call(get, QDBus::Block, 2000);
    // A failed call gives an invalid QVariant, which reads as false or as an empty list, so the
    // polling callers take it for "not yet" and ask again.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

pid_t DesktopBus::ownerOf(const QString& name) const
{
    const QDBusReply<uint> pid = connection().interface()->servicePid(name);
    // -1 equals no process id, so a name without an owner fails the comparisons in waitForApp().
    return pid.isValid() ? pid_t(pid.value()) : -1;
}

} // namespace klb
