#pragma once

#include <QProcess>
#include <QString>

#include <memory>

namespace klb {

// One real Syncthing instance of the test's own: its home in a temporary directory, its GUI and REST on a
// loopback port, its sync protocol on 127.0.0.1 only, with no discovery, relays, NAT or usage reports.
class SyncthingPeer final {
public:
    // Keys and a config.xml made by `syncthing generate`; the device id read back.
    bool generate(const QString& home, QString* error);
    QString deviceId() const { return m_deviceId; }
    int listenPort() const { return m_listenPort; }
    // The other peer as its one device, and one folder shared with it.
    bool configure(const SyncthingPeer& other, const QString& folder, QString* error);
    bool start(QString* error);
    // Ends it with SIGTERM, as a service manager does.
    void stop();
    bool isRunning() const { return m_process && m_process->state() == QProcess::Running; }
    // The REST API's answer to a GET, or "" when it cannot be reached.
    QByteArray get(const QString& path) const;
    // Whether it is connected to the other now.
    bool connectedTo(const SyncthingPeer& other) const;

    static int freePort();

private:
    QString m_home;
    QString m_deviceId;
    QString m_apiKey;
    int m_guiPort = 0;
    int m_listenPort = 0;
    std::unique_ptr<QProcess> m_process;
};

} // namespace klb
