/*
 * Runs a Weston compositor as a child process, with the environment and base directory of an
 * E2eDesktop, for clients whose environment useFor() has pointed at its socket.
 */
#include "weston.h"

#include "e2edesktop.h"

#include <QFileInfo>
#include <QTest>

#include <sys/prctl.h>

#include <csignal>

namespace klb {

bool Weston::start(E2eDesktop& desk, const QStringList& backend)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(desk.environment());
    m_process->setWorkingDirectory(desk.base());
    // Weston's errors appear among the test's own; its standard output is dropped.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process->start(QStringLiteral("weston"),
                     backend + QStringList{QStringLiteral("--socket=") + socketName, QStringLiteral("--no-config"),
                                           QStringLiteral("--idle-time=0"),
                                           QStringLiteral("--log=") + desk.base() + QStringLiteral("/weston.log")});
    const QString socket = desk.base() + QStringLiteral("/runtime/") + socketName;
    // The wait also ends when Weston exits, so a failed start does not take the full 10 s. The
    // last running() tells that case from a socket that appeared.
    return m_process->waitForStarted(5000) &&
           QTest::qWaitFor([&] { return QFileInfo::exists(socket) || !running(); }, 10000) && running();
}

void Weston::stop()
{
    if (!m_process)
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(5000))
        m_process->kill();
    // Collects the process after a kill; it returns at once if the first wait succeeded.
    m_process->waitForFinished(5000);
    m_process.reset();
}

void Weston::useFor(QProcessEnvironment& env)
{
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), socketName);
    env.insert(QStringLiteral("QT_WAYLAND_DISABLE_WINDOWDECORATION"), QStringLiteral("1"));
}

} // namespace klb
