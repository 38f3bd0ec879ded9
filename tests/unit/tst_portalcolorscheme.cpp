// PortalColorScheme against the real xdg-desktop-portal on a private session bus, which finds the
// settings of a test backend (tests/support/portalbackend.cpp) by a .portal file matched to
// XDG_CURRENT_DESKTOP; and on a bus with no portal at all.
#include "console.h"
#include "portalcolorscheme.h"
#include "privatebus.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace klb;

namespace {
const QString portal = QStringLiteral("/usr/libexec/xdg-desktop-portal");
const QString backendName = QStringLiteral("org.freedesktop.impl.portal.desktop.koulingbantest");
const QString desktopName = QStringLiteral("koulingbantest");
} // namespace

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
    QProcess* launch(const QString& program, const QStringList& args);
    QDBusMessage callBackend(const QString& method, const QVariantList& args) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcessEnvironment m_env;
    PrivateBus m_bus;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QStringList m_console;
};

void TestPortalColorScheme::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_env = QProcessEnvironment::systemEnvironment();
    const QString portals = m_dir->filePath(QStringLiteral("portals"));
    QVERIFY(QDir().mkpath(portals));
    QFile file(portals + QStringLiteral("/test.portal"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[portal]\nDBusName=%1\nInterfaces=org.freedesktop.impl.portal.Settings;\nUseIn=%2\n")
                   .arg(backendName, desktopName)
                   .toUtf8());
    file.close();
    m_env.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), portals);
    m_env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktopName);
    // The portal's own settings must not answer from this machine's desktop.
    m_env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    QVERIFY2(m_bus.start(m_dir->path(), m_env), "cannot start a private bus");
    m_console.clear();
    Console::setSink([this](const QString& line) { m_console << line; });
}

void TestPortalColorScheme::cleanup()
{
    Console::setSink({});
    for (auto& process : m_processes) {
        process->kill();
        process->waitForFinished();
    }
    m_processes.clear();
    m_bus.stop();
    m_dir.reset();
}

QProcess* TestPortalColorScheme::launch(const QString& program, const QStringList& args)
{
    auto& process = m_processes.emplace_back(std::make_unique<QProcess>());
    process->setProcessEnvironment(m_env);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(program, args);
    return process.get();
}

QDBusMessage TestPortalColorScheme::callBackend(const QString& method, const QVariantList& args) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(backendName, QStringLiteral("/test"),
                                                          QStringLiteral("org.koulingban.TestPortal"), method);
    message.setArguments(args);
    return m_bus.connection().call(message, QDBus::Block, 5000);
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
    if (!QFile::exists(portal))
        QSKIP("xdg-desktop-portal is not installed");
    launch(QStringLiteral(KLB_PORTAL_BACKEND), {backendName, QStringLiteral("grant"), QString::number(atStart)});
    QVERIFY(m_bus.waitForName(backendName));
    launch(portal, {QStringLiteral("--replace")});
    QVERIFY(m_bus.waitForName(QStringLiteral("org.freedesktop.portal.Desktop"), 10000));

    PortalColorScheme scheme(m_bus.connection());
    QList<bool> heard;
    scheme.watch([&heard](bool isDark) { heard << isDark; });
    QTRY_COMPARE(heard, QList<bool>{dark});

    // The desktop's user changes it, and back.
    QCOMPARE(callBackend(QStringLiteral("SetColorScheme"), {dark ? 2U : 1U}).type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE(heard, (QList<bool>{dark, !dark}));
    QCOMPARE(callBackend(QStringLiteral("SetColorScheme"), {atStart}).type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE(heard, (QList<bool>{dark, !dark, dark}));
    QVERIFY2(m_console.isEmpty(), qPrintable(m_console.join(u'\n')));
}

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
    QTest::qWait(0);
    QCOMPARE(m_console.size(), 1);
}

void TestPortalColorScheme::valuesAsCarried_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("dark");
    const auto wrapped = [](const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); };
    QTest::newRow("1") << QVariant(1U) << true;
    QTest::newRow("v 1") << wrapped(1U) << true;
    QTest::newRow("v v 1") << wrapped(wrapped(1U)) << true;
    QTest::newRow("v v 2") << wrapped(wrapped(2U)) << false;
    QTest::newRow("v v 0") << wrapped(wrapped(0U)) << false;
    // Not what the interface says: never dark.
    QTest::newRow("int 1") << QVariant(1) << false;
    QTest::newRow("string") << wrapped(QStringLiteral("dark")) << false;
    QTest::newRow("empty") << QVariant() << false;
}

void TestPortalColorScheme::valuesAsCarried()
{
    QFETCH(QVariant, value);
    QFETCH(bool, dark);
    QCOMPARE(PortalColorScheme::meansDark(value), dark);
}

QTEST_GUILESS_MAIN(TestPortalColorScheme)
#include "tst_portalcolorscheme.moc"
