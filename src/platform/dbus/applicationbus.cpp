/*
 * Puts the app on the session bus and lets a later start pass its request to the copy already
 * there. activateRunning is the caller and publish the callee; both take the path from objectPath,
 * so the two sides meet at the same object. Once publish has returned true, m_service stays set
 * and tells the destructor that there is a name and an object to give back.
 */
#include "applicationbus.h"

#include "applicationservice.h"
#include "console.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <utility>

namespace klb {

ApplicationBus::ApplicationBus(QString appId)
    : m_appId(std::move(appId))
{
}

ApplicationBus::~ApplicationBus()
{
    if (!m_service)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The name goes before the object, the reverse of publish, so whoever finds the name owned
    // also finds the object behind it.
    bus.unregisterService(m_appId);
    bus.unregisterObject(objectPath(m_appId));
}

QString ApplicationBus::objectPath(const QString& appId)
{
    QString path = QLatin1Char('/') + appId;
    // D-Bus allows only letters, digits and underscores between the slashes of a path, so
    // "com.example.my-app" becomes "/com/example/my_app".
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

bool ApplicationBus::activateRunning(const QString& action) const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(m_appId))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        m_appId, objectPath(m_appId), QLatin1String(ApplicationService::interfaceName),
        action.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("ActivateAction"));
    // Activate takes the platform data alone, ActivateAction the name, a parameter list and then
    // the platform data; the map is therefore appended last for both.
    if (!action.isEmpty())
        call << action << QVariantList();
    // Only a copy that runs: the bus must not start one for this.
    call.setAutoStartService(false);
    // This start's token from the launcher, for the running copy's window.
    QVariantMap platformData;
    for (const auto& [variable, key] :
         {std::pair{"XDG_ACTIVATION_TOKEN", "activation-token"}, std::pair{"DESKTOP_STARTUP_ID", "desktop-startup-id"}})
        if (const QString token = qEnvironmentVariable(variable); !token.isEmpty())
            platformData.insert(QLatin1String(key), token);
    call << platformData;
    // Waits two seconds at most. A timeout or an error reply, such as for an action the running
    // copy does not know, gives false.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool ApplicationBus::publish(AppActions& actions)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A session without a bus (a bare X server, a remote login) is no fault: nothing to say.
    if (!bus.isConnected())
        return false;
    m_service = std::make_unique<ApplicationService>(actions);
    if (!bus.registerObject(objectPath(m_appId), m_service.get(), QDBusConnection::ExportScriptableSlots)) {
        Console::line(QStringLiteral("session bus: cannot export %1").arg(objectPath(m_appId)));
        m_service.reset();
        return false;
    }
    // On failure the export is undone and m_service emptied, so the destructor leaves alone a name
    // that another copy holds.
    if (!bus.registerService(m_appId)) {
        Console::line(QStringLiteral("session bus: cannot own %1: %2").arg(m_appId, bus.lastError().message()));
        bus.unregisterObject(objectPath(m_appId));
        m_service.reset();
        return false;
    }
    return true;
}

} // namespace klb
