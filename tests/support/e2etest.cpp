/*
 * Gives each test function its own temporary directory and a desktop prepared inside it, then
 * tears both down afterwards. Tests launch the app themselves, hand the process to openWindow() to
 * get a window they can click, and end it with quit().
 */
#include "e2etest.h"

#include <QTest>

namespace klb {

E2eTest::E2eTest(E2eDesktop& desk, QString root)
    : m_desk(desk)
    , m_root(std::move(root))
{
}

void E2eTest::init()
{
    m_dir.emplace(m_root + QStringLiteral("/run-XXXXXX"));
    QVERIFY(m_dir->isValid());
    QVERIFY(m_desk.prepare(m_dir->path()));
    prepareRun();
}

void E2eTest::cleanup()
{
    // Processes go first, so finishRun() sees files that are no longer being written and the
    // directory is removed last.
    m_desk.killAll();
    finishRun();
    m_dir.reset();
}

WId E2eTest::openWindow(QProcess* app, QPoint* block)
{
    if (!app)
        return 0;
    const WId window = m_desk.waitForWindow(app);
    if (!window) {
        qWarning("no window; the app %s with %d; it said: %s %s",
                 app->state() != QProcess::NotRunning       ? "runs"
                 : app->exitStatus() == QProcess::CrashExit ? "crashed"
                                                            : "exited",
                 app->exitCode(), app->readAllStandardOutput().right(2000).constData(),
                 app->readAllStandardError().right(2000).constData());
        return 0;
    }
    *block = m_desk.woodblockCentre(window);
    // A null centre counts as failure too, so a nonzero result comes with a usable point.
    return block->isNull() ? 0 : window;
}

void E2eTest::quit(QProcess* app)
{
    app->terminate();
    QVERIFY2(app->waitForFinished(5000), "the app did not quit on SIGTERM");
    QCOMPARE(app->exitStatus(), QProcess::NormalExit);
    QCOMPARE(app->exitCode(), 0);
}

} // namespace klb
