/*
 * Gives each test function a fresh run directory and an environment prepared in it, then kills the
 * launched apps before that directory goes. Between those two steps a test opens the app's window,
 * may swap it for the mini one through the keyboard, and ends the app with SIGTERM. The window
 * helpers report failure as 0, while a failed check in quit() fails the test.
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
    // The apps die first, so finishRun() can still read the run's files with none of them writing.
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
    // A centre of (0, 0) counts as not found.
    return block->isNull() ? 0 : window;
}

WId E2eTest::openMiniWoodblock(QProcess* app, WId window)
{
    const QString pid = QString::number(app->processId());
    const auto visible = [this, &pid](const QString& title) {
        const QList<QByteArray> ids =
            m_desk
                .xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--pid"), pid, QStringLiteral("--name"), title})
                .trimmed()
                .split('\n');
        // Splitting empty output still yields one empty entry, hence the second check; two
        // matching windows also give 0.
        return ids.size() == 1 && !ids.front().isEmpty() ? WId(ids.front().toULongLong()) : WId(0);
    };
    // The key presses that follow name no window, so they go to whichever has the focus.
    m_desk.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
    m_desk.xdotool({QStringLiteral("key"), QStringLiteral("shift+F10")});
    // The menu's entries: 功德记录, 设置, 关于, 小木板, 退出.
    m_desk.xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("Down"),
                    QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    WId mini = 0;
    (void)QTest::qWaitFor(
        [&] { return (mini = visible(QStringLiteral("^小木板$"))) != 0 && !visible(QStringLiteral("^叩灵板$")); },
        10000);
    if (!mini || visible(QStringLiteral("^叩灵板$")))
        qWarning("小木板 did not open in place of the window; the app said: %s",
                 app->readAllStandardOutput().right(2000).constData());
    // Looks again, because the wait may have timed out with both windows showing.
    return visible(QStringLiteral("^叩灵板$")) ? 0 : mini;
}

void E2eTest::quit(QProcess* app)
{
    app->terminate();
    QVERIFY2(app->waitForFinished(5000), "the app did not quit on SIGTERM");
    // An app that leaves SIGTERM unhandled is killed by it, which counts as CrashExit.
    QCOMPARE(app->exitStatus(), QProcess::NormalExit);
    QCOMPARE(app->exitCode(), 0);
}

} // namespace klb
