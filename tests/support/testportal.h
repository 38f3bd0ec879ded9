#pragma once

#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QProcessEnvironment;

namespace klb {

class PrivateBus;

// The desktop portal as a test has it: the real xdg-desktop-portal on a private bus, which finds the
// test's backend (portalbackend.cpp) by a .portal file matched to XDG_CURRENT_DESKTOP.
class TestPortal final {
public:
    static inline const QString frontend = QStringLiteral("/usr/libexec/xdg-desktop-portal");
    static inline const QString backendName = QStringLiteral("org.freedesktop.impl.portal.desktop.koulingbantest");
    static inline const QString desktopName = QStringLiteral("koulingbantest");
    // What starts a program on the test's bus.
    using Launch = std::function<void(const QString& program, const QStringList& args)>;

    static bool installed();
    // The backend's .portal file in dir/portals, offering one interface (GlobalShortcuts, Settings), and
    // environment pointed at it; the portal's own settings kept from this machine's desktop.
    static bool prepare(const QString& dir, const QString& interface, QProcessEnvironment& environment);
    static QString portalFile(const QString& dir);
    // The backend (its mode, "grant" or "refuse", and what follows) until it is on the bus.
    static bool startBackend(const Launch& launch, const PrivateBus& bus, const QStringList& args);
    // The frontend, replacing any, until it is on the bus.
    static bool startFrontend(const Launch& launch, const PrivateBus& bus);
    // A call to the backend's own test interface, answered or not within 5 s.
    static QDBusMessage callBackend(const PrivateBus& bus, const QString& method, const QVariantList& args = {});
};

} // namespace klb
