// The real binary asked --help, --version or a wrong --action, as a command-line program is: it
// answers and exits at once, with no display, session bus or home of its own touched.
#include "buildconfig.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCommandLine final : public QObject {
    Q_OBJECT

private slots:
    void answersAndExits_data();
    void answersAndExits();
};

// Each row gives the arguments, the exit code, the start of stdout and a part of stderr; an empty
// string means that stream must stay silent. The knock-twice row wants code 2, nothing on stdout
// and the name quoted on stderr.
void TestCommandLine::answersAndExits_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    const QString version = QStringLiteral("koulingban %1\n").arg(QString::fromUtf8(klb::buildconfig::version));
    const QString usage = QStringLiteral("Usage: koulingban [--action ACTION]");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << usage << QString();
    // Help must be found past Qt's own option and its value, and answered without connecting to a
    // display, since the test provides none.
    QTest::newRow("-h after a Qt option")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("-h")} << 0 << usage
        << QString();
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0 << version << QString();
    QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << 0 << version << QString();
    QTest::newRow("an action of no name") << QStringList{QStringLiteral("--action")} << 2 << QString()
                                          << QStringLiteral("--action needs the name of an action");
    QTest::newRow("an unknown action") << QStringList{QStringLiteral("--action"), QStringLiteral("knock-twice")} << 2
                                       << QString() << QStringLiteral("no action named 'knock-twice'");
    // Unlike a bare --action, the equals sign does supply a name, an empty one, so it is refused
    // as unknown rather than as absent.
    QTest::newRow("an unknown action after =")
        << QStringList{QStringLiteral("--action=")} << 2 << QString() << QStringLiteral("no action named ''");
}

void TestCommandLine::answersAndExits()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // No display and no bus: an app that started would fail to, or wait.
    QProcessEnvironment env;
    // Built from nothing, not from the test's own environment, so only these three variables are
    // handed to the app. With the runtime directory inside home, a socket or lock left there shows
    // up in the last check.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(KLB_APP), args);
    QVERIFY2(app.waitForFinished(10000), "it did not exit");
    const QString said = QString::fromUtf8(app.readAllStandardOutput());
    const QString complained = QString::fromUtf8(app.readAllStandardError());
    // An exit code means something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QVERIFY2(app.exitCode() == exitCode, qPrintable(said + complained));
    if (out.isEmpty())
        QCOMPARE(said, QString());
    else
        QVERIFY2(said.startsWith(out), qPrintable(said));
    if (err.isEmpty())
        QCOMPARE(complained, QString());
    else
        QVERIFY2(complained.contains(err), qPrintable(complained));
    // Nothing made: no data, settings or lock.
    QDirIterator made(home.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // The top level is enough: anything made deeper needs a directory here.
    QVERIFY2(!made.hasNext(), qPrintable(made.hasNext() ? made.next() : QString()));
}

// The test itself needs no GUI application, so it runs without a display as well.
QTEST_GUILESS_MAIN(TestCommandLine)

#include "tst_commandline.moc"
