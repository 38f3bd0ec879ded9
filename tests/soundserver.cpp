#include "soundserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

namespace klb {

namespace {

// A killed daemon is a zombie until init reaps it; that counts as gone.
bool alive(pid_t pid)
{
    if (pid <= 0 || ::kill(pid, 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 || line.mid(end + 2, 1) != "Z";
}

} // namespace

SoundServer::~SoundServer()
{
    stop();
}

bool SoundServer::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty();
}

bool SoundServer::start()
{
    if (!m_dir.isValid())
        return false;
    const QString d = m_dir.path();
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), d);
    env.insert(QStringLiteral("HOME"), d);
    env.remove(QStringLiteral("PULSE_SERVER"));
    server.setProcessEnvironment(env);
    // With -D the command returns once the daemon has set up its modules, or has failed to.
    server.start(QStringLiteral("pulseaudio"),
                 {QStringLiteral("-D"), QStringLiteral("--system=false"), QStringLiteral("--exit-idle-time=-1"),
                  QStringLiteral("--disallow-exit"), QStringLiteral("-n"), QStringLiteral("--use-pid-file=yes"),
                  QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=nullsink rate=48000 channels=2"),
                  QStringLiteral("-L"),
                  QStringLiteral("module-native-protocol-unix socket=%1/pulse.sock auth-anonymous=1").arg(d)});
    if (!server.waitForFinished(15000) || server.exitCode() != 0) {
        qWarning() << "pulseaudio did not start:" << server.readAllStandardError();
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(d + QStringLiteral("/pulse.sock")) && waited.elapsed() < 5000)
        QTest::qWait(20);
    return QFile::exists(d + QStringLiteral("/pulse.sock"));
}

void SoundServer::stop()
{
    const pid_t running = pid();
    if (!alive(running) || ::kill(running, SIGTERM) != 0)
        return;
    if (!waitGone(running, 5000))
        ::kill(running, SIGKILL);
    QFile::remove(m_dir.path() + QStringLiteral("/pulse.sock"));
}

void SoundServer::kill()
{
    const pid_t running = pid();
    if (alive(running) && ::kill(running, SIGKILL) == 0)
        waitGone(running, 5000);
}

bool SoundServer::isRunning() const
{
    return alive(pid());
}

QString SoundServer::address() const
{
    return QStringLiteral("unix:") + m_dir.path() + QStringLiteral("/pulse.sock");
}

pid_t SoundServer::pid() const
{
    QFile pidFile(m_dir.path() + QStringLiteral("/pulse/pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return -1;
    return pid_t(pidFile.readAll().trimmed().toInt());
}

bool SoundServer::waitGone(pid_t pid, int ms) const
{
    QElapsedTimer waited;
    waited.start();
    while (alive(pid) && waited.elapsed() < ms)
        QTest::qWait(20);
    return !alive(pid);
}

} // namespace klb
