#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

namespace klb {

// A session bus of a test's own: a dbus-daemon listening in dir, which starts services from
// dir/services as a desktop's bus does, with the environment it is given (and its own address in it,
// so what it starts finds it). The test's connection to it goes with it.
class PrivateBus final {
public:
    PrivateBus() = default;
    ~PrivateBus();
    Q_DISABLE_COPY_MOVE(PrivateBus)

    // Writes the bus's configuration, adds its address to environment and starts it there.
    bool start(const QString& dir, QProcessEnvironment& environment);
    void stop();

    QString address() const { return m_address; }
    QString serviceDir() const { return m_dir + QStringLiteral("/services"); }
    QDBusConnection connection() const { return QDBusConnection(m_connection); }
    // Until name has an owner; false after timeoutMs.
    bool waitForName(const QString& name, int timeoutMs = 5000) const;

private:
    std::unique_ptr<QProcess> m_daemon;
    QString m_dir;
    QString m_address;
    QString m_connection;
};

} // namespace klb
