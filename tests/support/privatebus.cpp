/*
 * Runs a private dbus-daemon for a test and keeps one named QtDBus connection to it. start()
 * writes the configuration, launches the daemon, waits for it to listen and then connects;
 * waitForName() relies on that connection. stop() undoes this and may be called repeatedly, also
 * after a start() that failed halfway.
 */
#include "privatebus.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QTest>

namespace klb {

PrivateBus::~PrivateBus()
{
    stop();
}

bool PrivateBus::start(const QString& dir, QProcessEnvironment& environment)
{
    // QtDBus keeps connections by name for the whole process, so each bus takes a fresh number:
    // private-bus-1, then private-bus-2.
    static int runs = 0;
    m_dir = dir;
    m_address = QStringLiteral("unix:path=") + dir + QStringLiteral("/bus");
    // Creates dir as well if it is missing, which the configuration file below needs.
    if (!QDir().mkpath(serviceDir()))
        return false;
    QFile config(dir + QStringLiteral("/bus.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                "<busconfig><type>session</type><listen>%1</listen><auth>EXTERNAL</auth>"
                                "<servicedir>%2</servicedir><policy context=\"default\">"
                                "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                "<allow own=\"*\"/></policy>"
                                // As a desktop's session bus allows.
                                "<limit name=\"max_replies_per_connection\">50000</limit></busconfig>\n")
                     .arg(m_address, serviceDir())
                     .toUtf8());
    config.close();

    // Must come before the environment is handed to the daemon, as services it starts inherit that
    // copy.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    m_daemon = std::make_unique<QProcess>();
    m_daemon->setProcessEnvironment(environment);
    // Forwards only the daemon's errors; its standard output stays readable here, which the wait
    // for the address depends on.
    m_daemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                    QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // It prints its address once it listens.
    if (!m_daemon->waitForReadyRead(5000))
        return false;
    m_connection = QStringLiteral("private-bus-%1").arg(++runs);
    return QDBusConnection::connectToBus(m_address, m_connection).isConnected();
}

void PrivateBus::stop()
{
    // Closes the test's connection while the daemon still runs, so the kill does not hit an open
    // connection.
    if (!m_connection.isEmpty())
        QDBusConnection::disconnectFromBus(m_connection);
    m_connection.clear();
    if (m_daemon) {
        m_daemon->kill();
        m_daemon->waitForFinished();
        m_daemon.reset();
    }
}

bool PrivateBus::waitForName(const QString& name, int timeoutMs) const
{
    // qWaitFor() keeps processing events between checks, so the test's own objects can go on
    // working meanwhile.
    return QTest::qWaitFor([&] { return connection().interface()->isServiceRegistered(name).value(); }, timeoutMs);
}

} // namespace klb
