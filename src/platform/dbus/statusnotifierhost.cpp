#include "statusnotifierhost.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <algorithm>
#include <iterator>
#include <memory>

namespace klb {

namespace {
constexpr QLatin1StringView watcherService("org.kde.StatusNotifierWatcher");
constexpr QLatin1StringView watcherPath("/StatusNotifierWatcher");
// The names the StatusNotifierItem protocol gives hosts: the prefix, then "-" and the host's own part.
constexpr QLatin1StringView hostPrefixes[] = {QLatin1StringView("org.kde.StatusNotifierHost-"),
                                              QLatin1StringView("org.freedesktop.StatusNotifierHost-")};
} // namespace

StatusNotifierHost::StatusNotifierHost(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_watcher(watcherService, m_bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    if (!m_bus.isConnected())
        return;
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &StatusNotifierHost::refresh);
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        m_bus.connect(watcherService, watcherPath, watcherService, QLatin1String(signal), this, SLOT(refresh()));
    // The bus's own signal for every name, as hosts have names of their own; QDBusConnectionInterface's
    // relay of it is deprecated and says so on the console.
    m_bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                  SLOT(ownerChanged(QString, QString, QString)));
    listHosts();
    // Made by the bus library itself when the connection drops; no owner change ever says so.
    m_bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                  QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this, SLOT(lost()));
    refresh();
}

QDBusPendingCallWatcher* StatusNotifierHost::askWatcher(const QString& property)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcherService << property;
    // A watcher is started by whoever runs the tray, never by this question.
    get.setAutoStartService(false);
    // Parented to this object, so a question still open when the host is destroyed goes with it
    // and its handler never runs. Otherwise the handler comes within five seconds and deletes the
    // watcher.
    return new QDBusPendingCallWatcher(m_bus.asyncCall(get, 5000), this);
}

void StatusNotifierHost::refresh()
{
    auto* answer = askWatcher(QStringLiteral("IsStatusNotifierHostRegistered"));
    // Only the newest question counts: if 4 and 5 are both open, the reply to 4 finds m_asked at 5
    // and is dropped.
    const int asked = ++m_asked;
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, asked](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *done;
        if (asked == m_asked)
            set(!reply.isError() && reply.value().variant().toBool());
    });
}

void StatusNotifierHost::askListed(Listed answer)
{
    auto* reply = askWatcher(QStringLiteral("RegisteredStatusNotifierItems"));
    connect(reply, &QDBusPendingCallWatcher::finished, this, [this, answer](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusVariant> items = *done;
        // A failed question reads as an empty list, which askOwners() answers with false.
        const QStringList entries = items.isError() ? QStringList() : items.value().variant().toStringList();
        askOwners(entries, answer);
    });
}

// An entry names an item by a bus name, unique or not, with or without its path: whose process holds
// it says whether it is ours (Qt gives the item a connection of its own).
void StatusNotifierHost::askOwners(const QStringList& entries, const Listed& answer)
{
    // With no entries no reply would ever count down, and the caller would wait for good.
    if (entries.isEmpty()) {
        answer(false);
        return;
    }
    struct Tally {
        qsizetype left;
        bool found = false;
        Listed answer;
    };
    // Shared by the handlers, which outlive this function. For three entries owned by another
    // process, by us and by nobody, left goes 2, 1, 0, found turns true at the second, and the
    // single answer is true.
    auto tally = std::make_shared<Tally>(Tally{entries.size(), false, answer});
    for (const QString& entry : entries) {
        QDBusMessage pid = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
        // ":1.87/StatusNotifierItem" gives ":1.87"; an entry without a slash is taken whole.
        pid << entry.section(QLatin1Char('/'), 0, 0);
        auto* reply = new QDBusPendingCallWatcher(m_bus.asyncCall(pid, 5000), this);
        connect(reply, &QDBusPendingCallWatcher::finished, this, [tally](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            const QDBusPendingReply<uint> owner = *done;
            // A name that has left the bus gives an error and counts as not ours.
            if (!owner.isError() && qint64(owner.value()) == QCoreApplication::applicationPid())
                tally->found = true;
            // Failed replies count down too, so the answer comes exactly once, after the last one.
            if (--tally->left == 0)
                tally->answer(tally->found);
        });
    }
}

bool StatusNotifierHost::isHostName(const QString& name)
{
    return std::any_of(std::cbegin(hostPrefixes), std::cend(hostPrefixes),
                       [&name](QLatin1StringView prefix) { return name.startsWith(prefix); });
}

void StatusNotifierHost::listHosts()
{
    QDBusMessage list =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    auto* answer = new QDBusPendingCallWatcher(m_bus.asyncCall(list, 5000), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QStringList> names = *done;
        if (names.isError())
            return;
        for (const QString& name : names.value())
            if (isHostName(name))
                m_hostNames.insert(name);
        m_hostsHaveNames = m_hostsHaveNames || !m_hostNames.isEmpty();
        set(m_registered);
    });
}

void StatusNotifierHost::ownerChanged(const QString& name, const QString&, const QString& newOwner)
{
    if (!isHostName(name))
        return;
    if (newOwner.isEmpty())
        m_hostNames.remove(name);
    else
        m_hostNames.insert(name);
    m_hostsHaveNames = true;
    // At once when the last one goes; the watcher's word, when it comes, for one that comes.
    set(m_registered);
    refresh();
}

void StatusNotifierHost::set(bool registered)
{
    m_registered = registered;
    const bool present = registered && (!m_hostsHaveNames || !m_hostNames.isEmpty());
    if (present == m_present)
        return;
    m_present = present;
    if (m_changed)
        m_changed(present);
}

} // namespace klb
