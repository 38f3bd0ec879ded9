/*
 * Shows notifications through FreedesktopNotifier and asks dunst, by way of dunstctl, what it
 * really holds. init() prepares a folder, an environment and a bus for each test; a test that
 * wants a server then calls startDunst() before it makes its notifier, and the one without a
 * server leaves that out. m_environment ties the processes together: it is handed to the bus,
 * gains DISPLAY in startDunst(), and is given to both dunst and dunstctl, so that they meet on the
 * same session. cleanup() takes everything down again, the clients before what they are connected
 * to.
 */
#include "consolecapture.h"
#include "freedesktopnotifier.h"
#include "privatebus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace klb;
using klb::test::ConsoleCapture;

// The notifier against a real notification server, dunst, on a private session bus over a private X
// server; and on a bus with no server at all.
class TestFreedesktopNotifier final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eachKeyReplacesItsOwn();
    void actionsAndClosesComeBackByKey();
    void noServerSaidOnce();

private:
    bool startDunst();
    // What dunstctl answers, as text.
    QString dunstctl(const QStringList& arguments) const;
    // The summaries dunst keeps in its history (closed notifications), newest first.
    QStringList history() const;
    static bool shown(QFuture<bool> future);

    std::optional<QTemporaryDir> m_dir;
    QProcessEnvironment m_environment;
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<QProcess> m_xvfb;
    std::unique_ptr<QProcess> m_dunst;
    QStringList m_lines;
    ConsoleCapture m_capture;
};

void TestFreedesktopNotifier::initTestCase()
{
    // A skip in initTestCase() skips every test of the class, so one missing tool is enough to run
    // none of them.
    for (const char* tool : {"dunst", "dunstctl", "Xvfb", "dbus-daemon"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/install-deps)").arg(QLatin1String(tool))));
}

void TestFreedesktopNotifier::init()
{
    m_dir.emplace();
    // Taken afresh for each test, so the DISPLAY of an X server already killed does not carry
    // over.
    m_environment = QProcessEnvironment::systemEnvironment();
    // No configuration of the user's reaches dunst.
    m_environment.insert(QStringLiteral("HOME"), m_dir->path());
    // HOME alone would not do: where the user has XDG_CONFIG_HOME set, it takes precedence over
    // the folder under HOME.
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY(m_bus->start(m_dir->path(), m_environment));
    m_capture.into(&m_lines);
}

void TestFreedesktopNotifier::cleanup()
{
    m_capture.release();
    // dunst goes first, as it is a client of both the X server and the bus. Both pointers are null
    // when the test never called startDunst().
    for (auto* process : {m_dunst.get(), m_xvfb.get()}) {
        if (process) {
            process->kill();
            // Waits until the process is really gone, so that none outlives its test or is still
            // running when its QProcess is destroyed.
            process->waitForFinished();
        }
    }
    m_dunst.reset();
    m_xvfb.reset();
    m_bus.reset();
    // Last, since the folder was the home of the processes above.
    m_dir.reset();
}

bool TestFreedesktopNotifier::startDunst()
{
    // Xvfb picks a free display and says which on its standard output.
    m_xvfb = std::make_unique<QProcess>();
    m_xvfb->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                           QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // Waits for a whole line, so a number only partly written is not taken for the display.
    // qWaitFor keeps events running meanwhile, which is how the output arrives.
    if (!QTest::qWaitFor([&] { return m_xvfb->canReadLine(); }, 10000))
        return false;
    // "99\n" becomes ":99". It has to be set before dunst is given the environment, because
    // QProcess takes a copy.
    m_environment.insert(QStringLiteral("DISPLAY"), u':' + QString::fromLatin1(m_xvfb->readLine().trimmed()));
    m_dunst = std::make_unique<QProcess>();
    m_dunst->setProcessEnvironment(m_environment);
    m_dunst->start(QStringLiteral("dunst"), {});
    // A started process is not yet a server: only once the name is owned can a notification reach
    // it.
    return m_bus->waitForName(QStringLiteral("org.freedesktop.Notifications"), 10000);
}

QString TestFreedesktopNotifier::dunstctl(const QStringList& arguments) const
{
    QProcess ctl;
    ctl.setProcessEnvironment(m_environment);
    ctl.start(QStringLiteral("dunstctl"), arguments);
    // If dunstctl cannot be started this returns too, and the answer is an empty string, which the
    // comparisons then fail on.
    ctl.waitForFinished();
    return QString::fromUtf8(ctl.readAllStandardOutput()).trimmed();
}

QStringList TestFreedesktopNotifier::history() const
{
    // The history is a list within a list, and each field is wrapped in an object:
    // {"data":[[{"summary":{"data":"..."}}]]}. An answer of another shape gives an empty array,
    // hence no summaries.
    const QJsonArray kept =
        QJsonDocument::fromJson(dunstctl({QStringLiteral("history")}).toUtf8())[QStringLiteral("data")][0].toArray();
    QStringList summaries;
    for (const QJsonValue& entry : kept)
        summaries << entry[QStringLiteral("summary")][QStringLiteral("data")].toString();
    return summaries;
}

bool TestFreedesktopNotifier::shown(QFuture<bool> future)
{
    // result() would block on an unfinished future, so it is asked for only after the wait has
    // succeeded.
    return QTest::qWaitFor([&] { return future.isFinished(); }, 5000) && future.result();
}

void TestFreedesktopNotifier::eachKeyReplacesItsOwn()
{
    QVERIFY(startDunst());
    FreedesktopNotifier notifier(m_bus->connection(), QStringLiteral("叩灵板"), QStringLiteral("koulingban"),
                                 QStringLiteral("com.example.koulingban"));
    QVERIFY(shown(notifier.show(QStringLiteral("round"), QStringLiteral("圆满一轮"), QStringLiteral("第 1 轮"))));
    // The same key as before, so this takes the place of the first: three calls, two keys, two
    // notifications displayed.
    QVERIFY(shown(notifier.show(QStringLiteral("round"), QStringLiteral("圆满一轮 2"), QStringLiteral("第 2 轮"))));
    QVERIFY(shown(notifier.show(QStringLiteral("goal"), QStringLiteral("今日目标已圆满"), QStringLiteral("108"))));
    QCOMPARE(dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}), QStringLiteral("2"));
    dunstctl({QStringLiteral("close-all")});
    // Tried repeatedly, as the notifications may reach the history a little after dunstctl has
    // returned.
    QTRY_COMPARE(history().size(), 2);
    QStringList summaries = history();
    // The order in which the two were closed is not what is tested. Sorted by code point, 今
    // (U+4ECA) comes before 圆 (U+5706).
    summaries.sort();
    QCOMPARE(summaries, QStringList({QStringLiteral("今日目标已圆满"), QStringLiteral("圆满一轮 2")}));
    const QJsonObject newest =
        QJsonDocument::fromJson(dunstctl({QStringLiteral("history")}).toUtf8())[QStringLiteral("data")][0][0]
            .toObject();
    QCOMPARE(newest[QStringLiteral("appname")][QStringLiteral("data")].toString(), QStringLiteral("叩灵板"));
    QVERIFY(m_lines.isEmpty());
}

// The default action is a click on the notification; dunstctl gives it as a click would.
void TestFreedesktopNotifier::actionsAndClosesComeBackByKey()
{
    QVERIFY(startDunst());
    FreedesktopNotifier notifier(m_bus->connection(), QStringLiteral("叩灵板"), QStringLiteral("koulingban"),
                                 QStringLiteral("com.example.koulingban"));
    // Both spies are in place before anything is shown, so no signal can slip by unseen.
    QSignalSpy invoked(&notifier, &DesktopNotifier::actionInvoked);
    QSignalSpy closed(&notifier, &DesktopNotifier::closed);
    QVERIFY(shown(notifier.show(
        QStringLiteral("reminder"), QStringLiteral("今日功课"), QStringLiteral("叩"),
        {{QStringLiteral("default"), QStringLiteral("打开")}, {QStringLiteral("knock"), QStringLiteral("叩一下")}})));
    // The 0 is the position of the notification on the screen, counted from the top, not the index
    // of one of its actions.
    dunstctl({QStringLiteral("action"), QStringLiteral("0")});
    QTRY_COMPARE(invoked.size(), 1);
    QCOMPARE(invoked[0], QVariantList({QStringLiteral("reminder"), QStringLiteral("default")}));
    dunstctl({QStringLiteral("close")});
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(closed[0][0].toString(), QStringLiteral("reminder"));
    // Gone, the next one under its key is a new notification, not a replacement of nothing.
    QVERIFY(shown(notifier.show(QStringLiteral("reminder"), QStringLiteral("今日功课 2"), QStringLiteral("叩"))));
    // One, not two: the closed notification did not come back beside its successor.
    QCOMPARE(dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}), QStringLiteral("1"));
}

void TestFreedesktopNotifier::noServerSaidOnce()
{
    FreedesktopNotifier notifier(m_bus->connection(), QStringLiteral("叩灵板"), QStringLiteral("koulingban"),
                                 QStringLiteral("com.example.koulingban"));
    // Three failures in a row: each future must finish with false rather than stay pending, while
    // the console gets a single line for all of them.
    for (int i = 0; i < 3; ++i) {
        QFuture<bool> future = notifier.show(QStringLiteral("round"), QStringLiteral("圆满一轮"), QString());
        QTRY_VERIFY(future.isFinished());
        QVERIFY(!future.result());
    }
    QCOMPARE(m_lines.size(), 1);
    QVERIFY2(m_lines[0].startsWith(u"notifications: cannot show one"), qPrintable(m_lines[0]));
}

// No GUI application is needed: the X server is there for dunst, and the notifier is given nothing
// but a bus connection and names.
QTEST_GUILESS_MAIN(TestFreedesktopNotifier)
#include "tst_freedesktopnotifier.moc"
