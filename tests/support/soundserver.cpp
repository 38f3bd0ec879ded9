/*
 * Runs a PulseAudio or PipeWire server as a child process with its runtime directory, sockets and
 * log in one temporary directory. start() launches it, probes the Pulse socket until a connection
 * succeeds and, for PipeWire, loads the null sink through pactl before it links the path that
 * address() gives out. The child leads a process group of its own, and signals and the search for
 * its processes go by that group. pactl() uses the server's own socket rather than the link, so it
 * works before clients can find the server.
 */
#include "soundserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace klb {

namespace {

// PulseAudio takes this whole as one -L argument, while for PipeWire start() splits it at spaces
// into pactl's arguments, so no value in it may hold a space.
const QString NullSink = QStringLiteral("module-null-sink sink_name=nullsink rate=48000 channels=2");

// The three PipeWire daemons, in a process group of their own that a kill ends together.
const QString PipeWireScript = QStringLiteral("pipewire & sleep 0.2; wireplumber & pipewire-pulse & wait");

} // namespace

SoundServer::SoundServer(Kind kind)
    : m_kind(kind)
{
}

SoundServer::~SoundServer()
{
    // The members go after this in reverse order, m_server before m_dir, so the directory is
    // removed only once the server has been killed.
    kill();
}

SoundServer::Kind SoundServer::fromEnvironment()
{
    return qEnvironmentVariable("KLB_SOUND_SERVER") == u"pipewire" ? Kind::pipeWire : Kind::pulseAudio;
}

QString SoundServer::name(Kind kind)
{
    return kind == Kind::pipeWire ? QStringLiteral("PipeWire") : QStringLiteral("PulseAudio");
}

bool SoundServer::available(Kind kind)
{
    QStringList tools = {QStringLiteral("parec"), QStringLiteral("pactl")};
    if (kind == Kind::pipeWire)
        tools << QStringLiteral("pipewire") << QStringLiteral("wireplumber") << QStringLiteral("pipewire-pulse")
              << QStringLiteral("dbus-run-session");
    else
        tools << QStringLiteral("pulseaudio");
    for (const QString& tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return false;
    }
    return true;
}

bool SoundServer::start()
{
    if (!m_dir.isValid() || isRunning())
        return false;
    const QString d = m_dir.path();
    // Clients find a PipeWire server only once its sink is the default: one that connected in
    // between would have its streams on no sink, and a test would hear nothing.
    QFile::remove(clientPath());
    m_server = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), d);
    env.insert(QStringLiteral("HOME"), d);
    // Inherited, these would lead the child to the sound server or session bus of whoever runs the
    // test.
    env.remove(QStringLiteral("PULSE_SERVER"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("PIPEWIRE_REMOTE"));
    m_server->setProcessEnvironment(env);
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    m_server->setStandardOutputFile(d + QStringLiteral("/server.log"), QIODevice::Append);
    // Runs in the child between fork and exec. setpgid makes the child's pid the group's id too,
    // which signalAll(), kill() and processIds() rely on; the death signal ends the leader if the
    // test dies without running its destructors.
    m_server->setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    if (m_kind == Kind::pipeWire) {
        m_server->start(QStringLiteral("dbus-run-session"),
                        {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), PipeWireScript});
    } else {
        // -n skips PulseAudio's default script, so only the two modules named here are loaded;
        // without daemonizing it stays the child that QProcess watches.
        m_server->start(QStringLiteral("pulseaudio"),
                        {QStringLiteral("--daemonize=no"), QStringLiteral("--system=false"),
                         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"), QStringLiteral("-n"),
                         QStringLiteral("--use-pid-file=no"), QStringLiteral("-L"), NullSink, QStringLiteral("-L"),
                         QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socketPath())});
    }
    if (!m_server->waitForStarted(5000) || !waitForSocket()) {
        QFile log(d + QStringLiteral("/server.log"));
        (void)log.open(QIODevice::ReadOnly);
        qWarning() << name(m_kind) << "did not start:" << log.readAll().right(3000);
        kill();
        return false;
    }
    if (m_kind == Kind::pipeWire) {
        // Its sinks are made at run time; the null sink is made the default as a desktop's would be.
        pactl(QStringList{QStringLiteral("load-module")} + NullSink.split(u' '));
        pactl({QStringLiteral("set-default-sink"), QStringLiteral("nullsink")});
        QElapsedTimer waited;
        waited.start();
        while (!pactl({QStringLiteral("get-default-sink")}).startsWith(u"nullsink") && waited.elapsed() < 10000)
            QTest::qWait(50);
        if (!pactl({QStringLiteral("get-default-sink")}).startsWith(u"nullsink")) {
            qWarning() << "PipeWire has no null sink";
            kill();
            return false;
        }
        if (!QFile::link(socketPath(), clientPath())) {
            qWarning() << "cannot link" << clientPath();
            kill();
            return false;
        }
    }
    return true;
}

bool SoundServer::waitForSocket()
{
    // A socket left by a killed server is there already; only a connection tells that this one is up.
    QElapsedTimer waited;
    waited.start();
    // Gives up early when the process exits, which QProcess learns of while qWait runs the event
    // loop.
    while (isRunning() && waited.elapsed() < 15000) {
        QLocalSocket probe;
        probe.connectToServer(socketPath());
        if (probe.waitForConnected(200))
            return true;
        QTest::qWait(20);
    }
    return false;
}

QString SoundServer::pactl(const QStringList& args) const
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socketPath());
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("pactl"), args);
    // A failed or timed-out run is not reported apart: the caller gets what reached standard
    // output, perhaps nothing, and must judge by that.
    if (!tool.waitForFinished(10000))
        tool.kill();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

bool SoundServer::addSink(const QString& name) const
{
    // pactl prints the new module's index on success and nothing on standard output on failure, so
    // blank output means no sink.
    return !pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                   QStringLiteral("sink_name=") + name, QStringLiteral("rate=48000"), QStringLiteral("channels=2")})
                .trimmed()
                .isEmpty();
}

QList<qint64> SoundServer::processIds() const
{
    QList<qint64> found;
    if (!isRunning())
        return found;
    const QString group = QString::number(m_server->processId());
    const QStringList servers = {QStringLiteral("pulseaudio"), QStringLiteral("pipewire"),
                                 QStringLiteral("pipewire-pulse"), QStringLiteral("wireplumber")};
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid pgrp ...
        const QString text = QString::fromUtf8(stat.readAll());
        // The name may itself hold spaces or parentheses, so it ends at the last closing one. In
        // "812 (pipewire-pulse) S 800 790 ..." the text after ") " splits into S, 800, 790, and
        // field 2, 790, is the group. The group leaves out the desktop's own daemons, the list of
        // names the shell and the bus.
        const qsizetype open = text.indexOf(u'('), close = text.lastIndexOf(u')');
        const QStringList fields = text.mid(close + 2).split(u' ');
        if (open > 0 && fields.value(2) == group && servers.contains(text.mid(open + 1, close - open - 1)))
            found.append(pid.toLongLong());
    }
    return found;
}

// A negative pid addresses the whole group. Without a running process processId() is 0, and
// kill(0) would signal the test's own group.
void SoundServer::signalAll(int signal)
{
    if (isRunning())
        ::kill(-pid_t(m_server->processId()), signal);
}

void SoundServer::stop()
{
    if (!isRunning())
        return;
    signalAll(SIGTERM);
    if (!m_server->waitForFinished(5000))
        kill();
}

void SoundServer::kill()
{
    if (!m_server)
        return;
    // The whole group, also what outlived the group's leader.
    if (m_server->processId() > 0)
        ::kill(-pid_t(m_server->processId()), SIGKILL);
    if (isRunning())
        m_server->waitForFinished(5000);
}

bool SoundServer::isRunning() const
{
    return m_server && m_server->state() != QProcess::NotRunning;
}

QString SoundServer::address() const
{
    return QStringLiteral("unix:") + clientPath();
}

QString SoundServer::pipeWireSocket() const
{
    return m_kind == Kind::pipeWire ? m_dir.path() + QStringLiteral("/pipewire-0") : QString();
}

QString SoundServer::clientPath() const
{
    // For PulseAudio this is the server's own socket, so the removal in start() also clears what a
    // killed server left.
    return m_kind == Kind::pipeWire ? m_dir.path() + QStringLiteral("/client.sock") : socketPath();
}

QString SoundServer::socketPath() const
{
    return m_kind == Kind::pipeWire ? m_dir.path() + QStringLiteral("/pulse/native")
                                    : m_dir.path() + QStringLiteral("/pulse.sock");
}

} // namespace klb
