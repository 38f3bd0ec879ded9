/*
 * Sets up a desktop portal with a test backend in three steps: prepare() writes the backend's
 * .portal file and points the environment at it, then startBackend() and startFrontend() launch
 * the programs through the caller's function and wait for their bus names. The environment has to
 * be in place when that function launches the frontend, which finds the backend by it.
 * callBackend() talks to the backend directly, past the frontend.
 */
#include "testportal.h"

#include "privatebus.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace klb {

bool TestPortal::installed()
{
    return QFile::exists(frontend);
}

QString TestPortal::portalFile(const QString& dir)
{
    return dir + QStringLiteral("/portals/test.portal");
}

bool TestPortal::prepare(const QString& dir, const QString& interface, QProcessEnvironment& environment)
{
    // 1.16 reads its backends from this directory (or /usr/share/xdg-desktop-portal/portals).
    const QString portals = dir + QStringLiteral("/portals");
    QFile file(portalFile(dir));
    if (!QDir().mkpath(portals) || !file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = QStringLiteral("[portal]\nDBusName=%1\nInterfaces=%2;\nUseIn=%3\n")
                                .arg(backendName, interface, desktopName)
                                .toUtf8();
    // A short write counts as failure. The file is closed, and so flushed, when prepare() returns,
    // before the caller goes on to start the frontend.
    if (file.write(text) != text.size())
        return false;
    environment.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), portals);
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktopName);
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    return true;
}

bool TestPortal::startBackend(const Launch& launch, const PrivateBus& bus, const QStringList& args)
{
    launch(QStringLiteral(KLB_PORTAL_BACKEND), QStringList{backendName} + args);
    return bus.waitForName(backendName);
}

bool TestPortal::startFrontend(const Launch& launch, const PrivateBus& bus)
{
    launch(frontend, {QStringLiteral("--replace")});
    return bus.waitForName(QStringLiteral("org.freedesktop.portal.Desktop"), 10000);
}

QDBusMessage TestPortal::callBackend(const PrivateBus& bus, const QString& method, const QVariantList& args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(backendName, QStringLiteral("/test"),
                                                          QStringLiteral("org.koulingban.TestPortal"), method);
    message.setArguments(args);
    // A refusal or a timeout comes back as an error message, which the caller has to check for.
    return bus.connection().call(message, QDBus::Block, 5000);
}

} // namespace klb
