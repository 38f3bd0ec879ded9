#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

namespace klb {

// A private PulseAudio server with one null sink ("nullsink"), on a socket in a directory of its own.
// It can be stopped, killed and started again at the same address. Needs QtTest's event loop.
class SoundServer final {
public:
    SoundServer() = default;
    ~SoundServer();
    Q_DISABLE_COPY_MOVE(SoundServer)

    // pulseaudio and parec are installed.
    static bool available();

    bool start();
    // Asks it to quit and waits; removes its socket.
    void stop();
    // SIGKILL: it leaves its socket and pid file behind, as a crash does.
    void kill();
    bool isRunning() const;

    QString address() const;

private:
    pid_t pid() const;
    bool waitGone(pid_t pid, int ms) const;

    QTemporaryDir m_dir;
};

} // namespace klb
