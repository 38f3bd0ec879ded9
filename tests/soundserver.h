#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace klb {

// A private PulseAudio server with one null sink ("nullsink"), on a socket in a directory of its own.
// It runs as a child of the test, so that a killed one is reaped at once and can be started again at
// the same address. Needs QtTest's event loop.
class SoundServer final {
public:
    SoundServer() = default;
    ~SoundServer();
    Q_DISABLE_COPY_MOVE(SoundServer)

    // pulseaudio and parec are installed.
    static bool available();

    // Returns once the server takes connections.
    bool start();
    // Asks it to quit and waits.
    void stop();
    // SIGKILL: it leaves its socket behind, as a crash does.
    void kill();
    bool isRunning() const;

    QString address() const;

private:
    QString socketPath() const;

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_server;
};

} // namespace klb
