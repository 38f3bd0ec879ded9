// PortalColorScheme against the real xdg-desktop-portal on a private session bus, which finds the
// settings of a test backend (tests/support/portalbackend.cpp) by a .portal file matched to
// XDG_CURRENT_DESKTOP; and on a bus with no portal at all.
#include "consolecapture.h"
#include "portalcolorscheme.h"
#include "privatebus.h"
#include "testportal.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace klb;
using klb::test::ConsoleCapture;

// Each test has its own bus, folder and environment from init. The bus starts without a portal; a
// test that needs one launches the backend and the frontend itself.
class TestPortalColorScheme final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readsAndFollows_data();
    void readsAndFollows();
    void noPortalIsLightSaidOnce();
    void valuesAsCarried_data();
    void valuesAsCarried();

private:
    // The process stays owned by m_processes, so the pointer is good only until cleanup.
    QProcess* launch(const QString& program, const QStringList& args);
    QDBusMessage callBackend(const QString& method, const QVariantList& args) const
    {
        return TestPortal::callBackend(m_bus, method, args);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcessEnvironment m_env;
    PrivateBus m_bus;
    // Held by pointer, so a QProcess stays where it is when the vector grows.
    std::vector<std::unique_ptr<QProcess>> m_processes;
    // Filled through m_capture, which is declared after it and therefore destroyed before it.
    QStringList m_console;
    ConsoleCapture m_capture;
};

void TestPortalColorScheme::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The bus and the processes launched later are given this same environment, so it is prepared
    // before any of them starts.
    m_env = QProcessEnvironment::systemEnvironment();
    QVERIFY(TestPortal::prepare(m_dir->path(), QStringLiteral("org.freedesktop.impl.portal.Settings"), m_env));
    QVERIFY2(m_bus.start(m_dir->path(), m_env), "cannot start a private bus");
    m_capture.into(&m_console);
}

// Takes things down in reverse: the processes go before the bus they are connected to, and the
// folder the bus was started with goes last.
void TestPortalColorScheme::cleanup()
{
    m_capture.release();
    for (auto& process : m_processes) {
        process->kill();
        // Waits for the killed process to end, since destroying a QProcess that still runs gives a
        // warning.
        process->waitForFinished();
    }
    m_processes.clear();
    m_bus.stop();
    m_dir.reset();
}

// Returns without waiting for the program to be up.
QProcess* TestPortalColorScheme::launch(const QString& program, const QStringList& args)
{
    auto& process = m_processes.emplace_back(std::make_unique<QProcess>());
    process->setProcessEnvironment(m_env);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(program, args);
    return process.get();
}

void TestPortalColorScheme::readsAndFollows_data()
{
    QTest::addColumn<uint>("atStart");
    QTest::addColumn<bool>("dark");
    // color-scheme: 0 no preference, 1 dark, 2 light.
    QTest::newRow("no preference") << 0U << false;
    QTest::newRow("dark") << 1U << true;
    QTest::newRow("light") << 2U << false;
}

void TestPortalColorScheme::readsAndFollows()
{
    QFETCH(uint, atStart);
    QFETCH(bool, dark);
    if (!TestPortal::installed())
        QSKIP("xdg-desktop-portal is not installed");
    // Drops the pointer launch returns; m_processes keeps the process.
    const TestPortal::Launch start = [this](const QString& program, const QStringList& args) { launch(program, args); };
    // The backend takes the starting value as an argument and comes first, so the setting is in
    // place when the frontend starts.
    QVERIFY(TestPortal::startBackend(start, m_bus, {QStringLiteral("grant"), QString::number(atStart)}));
    QVERIFY(TestPortal::startFrontend(start, m_bus));

    PortalColorScheme scheme(m_bus.connection());
    QList<bool> heard;
    scheme.watch([&heard](bool isDark) { heard << isDark; });
    // watch tells the present value too, not only later changes. The list keeps all that was
    // heard, so one call too many fails the comparisons as surely as a missing one.
    QTRY_COMPARE(heard, QList<bool>{dark});

    // The desktop's user changes it, and back.
    QCOMPARE(callBackend(QStringLiteral("SetColorScheme"), {dark ? 2U : 1U}).type(), QDBusMessage::ReplyMessage);
    // The value sent is the opposite of the start: from 1 it goes to 2, from 0 or 2 it goes to 1.
    // Sending atStart again then brings the first answer back.
    QTRY_COMPARE(heard, (QList<bool>{dark, !dark}));
    QCOMPARE(callBackend(QStringLiteral("SetColorScheme"), {atStart}).type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE(heard, (QList<bool>{dark, !dark, dark}));
    // With a portal that answers, nothing may be said on the console.
    QVERIFY2(m_console.isEmpty(), qPrintable(m_console.join(u'\n')));
}

// Only the bus from init runs here, with neither backend nor frontend on it.
void TestPortalColorScheme::noPortalIsLightSaidOnce()
{
    PortalColorScheme scheme(m_bus.connection());
    QList<bool> heard;
    scheme.watch([&heard](bool isDark) { heard << isDark; });
    QTRY_COMPARE(heard, QList<bool>{false});
    QCOMPARE(m_console.size(), 1);
    QVERIFY2(m_console.first().contains(QLatin1String("light")), qPrintable(m_console.first()));
    // Asked again (跟随系统 chosen once more): the bus is not asked twice, nor the console told twice.
    scheme.watch([&heard](bool isDark) { heard << isDark; });
    // Lets waiting events run before the messages are counted again.
    QTest::qWait(0);
    QCOMPARE(m_console.size(), 1);
}

void TestPortalColorScheme::valuesAsCarried_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("dark");
    // Adds one D-Bus variant layer; each v in a row's name stands for one layer around the number.
    const auto wrapped = [](const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); };
    QTest::newRow("1") << QVariant(1U) << true;
    QTest::newRow("v 1") << wrapped(1U) << true;
    QTest::newRow("v v 1") << wrapped(wrapped(1U)) << true;
    QTest::newRow("v v 2") << wrapped(wrapped(2U)) << false;
    QTest::newRow("v v 0") << wrapped(wrapped(0U)) << false;
    // Not what the interface says: never dark.
    QTest::newRow("int 1") << QVariant(1) << false;
    // The word is right but the type is not: only an unsigned number 1 counts as dark, however
    // many layers are around it.
    QTest::newRow("string") << wrapped(QStringLiteral("dark")) << false;
    QTest::newRow("empty") << QVariant() << false;
}

// meansDark is static, so these rows need no portal.
void TestPortalColorScheme::valuesAsCarried()
{
    QFETCH(QVariant, value);
    QFETCH(bool, dark);
    QCOMPARE(PortalColorScheme::meansDark(value), dark);
}

QTEST_GUILESS_MAIN(TestPortalColorScheme)
#include "tst_portalcolorscheme.moc"
