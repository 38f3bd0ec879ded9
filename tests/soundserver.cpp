/*
 * Runs a pulseaudio child process for tests and counts it as up once its unix socket accepts a
 * connection. The server's home, runtime directory, log and socket lie in one temporary directory,
 * so address() stays the same through stop(), kill() and a new start(). start() refuses while a
 * server runs; stop() asks first and falls back on kill().
 */
#include "soundserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace klb {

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
    if (!m_dir.isValid() || isRunning())
        return false;
    const QString d = m_dir.path();
    m_server = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), d);
    env.insert(QStringLiteral("HOME"), d);
    env.remove(QStringLiteral("PULSE_SERVER"));
    m_server->setProcessEnvironment(env);
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    // Append keeps the output of earlier runs across a restart, so the warning below prints theirs
    // too.
    m_server->setStandardOutputFile(d + QStringLiteral("/server.log"), QIODevice::Append);
    // Runs in the child before exec. The death signal outlasts exec, so the server goes even when
    // the test crashes and no destructor runs.
    m_server->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_server->start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("--daemonize=no"), QStringLiteral("--system=false"),
                     QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"), QStringLiteral("-n"),
                     QStringLiteral("--use-pid-file=no"), QStringLiteral("-L"),
                     QStringLiteral("module-null-sink sink_name=nullsink rate=48000 channels=2"), QStringLiteral("-L"),
                     QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socketPath())});
    if (!m_server->waitForStarted(5000))
        return false;
    // A socket left by a killed server is there already; only a connection tells that this one is up.
    QElapsedTimer waited;
    waited.start();
    while (isRunning() && waited.elapsed() < 15000) {
        QLocalSocket probe;
        probe.connectToServer(socketPath());
        if (probe.waitForConnected(200))
            return true;
        // Runs the event loop, through which QProcess learns that the server has exited; this lets
        // the loop end before its 15 seconds.
        QTest::qWait(20);
    }
    QFile log(d + QStringLiteral("/server.log"));
    (void)log.open(QIODevice::ReadOnly);
    qWarning() << "pulseaudio did not start:" << log.readAll();
    kill();
    return false;
}

void SoundServer::stop()
{
    if (!isRunning())
        return;
    m_server->terminate();
    if (!m_server->waitForFinished(5000))
        kill();
}

void SoundServer::kill()
{
    if (!isRunning())
        return;
    m_server->kill();
    // The wait reaps the child and brings the state to NotRunning, without which an immediate
    // start() would refuse.
    m_server->waitForFinished(5000);
}

bool SoundServer::isRunning() const
{
    return m_server && m_server->state() != QProcess::NotRunning;
}

QString SoundServer::address() const
{
    return QStringLiteral("unix:") + socketPath();
}

QString SoundServer::socketPath() const
{
    return m_dir.path() + QStringLiteral("/pulse.sock");
}

} // namespace klb
