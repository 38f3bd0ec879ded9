/*
 * Tells a callback whether the desktop prefers dark, first from one asynchronous Read of the
 * settings portal and then from its SettingChanged signal. Both paths go through meansDark and end
 * in m_changed, which watch must have set. With no bus or a failed Read the answer is false,
 * meaning light.
 */
#include "portalcolorscheme.h"

#include "console.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace klb {

namespace {

constexpr QLatin1StringView portalService("org.freedesktop.portal.Desktop");
constexpr QLatin1StringView portalPath("/org/freedesktop/portal/desktop");
constexpr QLatin1StringView settingsInterface("org.freedesktop.portal.Settings");
constexpr QLatin1StringView appearanceGroup("org.freedesktop.appearance");
constexpr QLatin1StringView colorSchemeKey("color-scheme");

} // namespace

PortalColorScheme::PortalColorScheme(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    // Before the signal's connection by its signature, which finds no slot for a type not yet known.
    qRegisterMetaType<QDBusVariant>();
}

bool PortalColorScheme::meansDark(const QVariant& value)
{
    // A signal's value holding uint 1 takes one turn of the loop, the doubly wrapped one from Read
    // takes two. The limit of three keeps a deeply nested value from being followed further.
    QVariant inner = value;
    // Read wraps the value in one more variant than the signal does; a portal may hand either.
    for (int depth = 0; depth < 3 && inner.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        inner = inner.value<QDBusVariant>().variant();
    // Only an unsigned 1 means dark; every other number or type, an invalid value included, counts
    // as not dark.
    return inner.metaType().id() == QMetaType::UInt && inner.toUInt() == 1;
}

void PortalColorScheme::watch(Changed changed)
{
    // The callback is replaced even when the watch already runs. A Read still under way then
    // reports to the new one, since the lambda looks up m_changed when the reply comes; otherwise
    // the new callback hears nothing until the next change.
    m_changed = std::move(changed);
    if (m_watching)
        return;
    // Set before the bus is checked, so the subscription, the Read and the console lines happen
    // once per object.
    m_watching = true;
    if (!m_bus.isConnected()) {
        Console::line(QStringLiteral("appearance: no session bus to ask the desktop's colour scheme; light"));
        m_changed(false);
        return;
    }
    // Subscribing comes before reading, so a change made between the two is not missed. If it
    // fails, the current value is still read.
    if (!m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                       SLOT(settingChanged(QString, QString, QDBusVariant))))
        Console::line(QStringLiteral("appearance: cannot follow the desktop's colour scheme: %1")
                          .arg(m_bus.lastError().message()));
    QDBusMessage read =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    read << QString(appearanceGroup) << QString(colorSchemeKey);
    // The watcher is a child of this object, so destroying the object first also drops the pending
    // callback.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError()) {
            Console::line(QStringLiteral("appearance: the desktop's settings portal does not say its colour scheme "
                                         "(%1: %2); light")
                              .arg(reply.error().name(), reply.error().message()));
            m_changed(false);
            return;
        }
        m_changed(meansDark(QVariant::fromValue(reply.value())));
    });
}

void PortalColorScheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // The signal is sent for every setting the portal knows, so both group and key must match
    // before the value is looked at.
    if (group == appearanceGroup && key == colorSchemeKey && m_changed)
        m_changed(meansDark(QVariant::fromValue(value)));
}

} // namespace klb
