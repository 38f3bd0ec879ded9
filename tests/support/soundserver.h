#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace klb {

// A private sound server with one null sink ("nullsink", the default), on a socket in a directory of
// its own: PulseAudio, or PipeWire with WirePlumber and its PulseAudio service on a D-Bus session of
// their own. Which one comes from KLB_SOUND_SERVER ("pulseaudio", the default, or "pipewire"). It runs
// as a child of the test, so that a killed one is gone at once and can be started again at the same
// address. Needs QtTest's event loop.
class SoundServer final {
public:
    enum class Kind { pulseAudio, pipeWire };

    explicit SoundServer(Kind kind = fromEnvironment());
    ~SoundServer();
    Q_DISABLE_COPY_MOVE(SoundServer)

    static Kind fromEnvironment();
    static QString name(Kind kind);
    // The server's programs and parec are installed.
    static bool available(Kind kind = fromEnvironment());

    // Returns once the server takes connections and its sink is there.
    bool start();
    // Asks it to quit and waits.
    void stop();
    // SIGKILL: it leaves its socket behind, as a crash does.
    void kill();
    bool isRunning() const;

    Kind kind() const { return m_kind; }
    QString address() const;
    // PipeWire's own socket, where its native clients connect; empty for PulseAudio.
    QString pipeWireSocket() const;
    // A client's output of pactl against this server.
    QString pactl(const QStringList& args) const;
    // One more null sink, for streams to be moved to.
    bool addSink(const QString& name) const;
    // The server's processes (PipeWire has three), for their CPU time.
    QList<qint64> processIds() const;

private:
    QString socketPath() const;
    // Where clients connect: for PipeWire a link to its socket, made once its sink is ready.
    QString clientPath() const;
    bool waitForSocket();
    void signalAll(int signal);

    Kind m_kind;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_server;
};

} // namespace klb
