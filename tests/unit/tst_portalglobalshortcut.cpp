/*
 * Checks how a key combination becomes the portal's trigger text, with an empty text where no
 * trigger can be made, and that binding over a dead bus connection fails at once with a stated
 * problem.
 */
#include "portalglobalshortcut.h"

#include <QDBusConnection>
#include <QTest>

using namespace klb;

// The portal's side is tested against the real xdg-desktop-portal (tests/e2e); here, what the app
// asks it for, and what it says where there is nothing to ask.
class TestPortalGlobalShortcut final : public QObject {
    Q_OBJECT

private slots:
    void triggerAsThePortalWritesIt_data()
    {
        QTest::addColumn<QString>("combination");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("the default") << QStringLiteral("Ctrl+Alt+K") << QStringLiteral("CTRL+ALT+k");
        QTest::newRow("an F-key") << QStringLiteral("Ctrl+Shift+F9") << QStringLiteral("CTRL+SHIFT+F9");
        QTest::newRow("the logo key and a digit") << QStringLiteral("Meta+1") << QStringLiteral("LOGO+1");
        QTest::newRow("space") << QStringLiteral("Alt+Space") << QStringLiteral("ALT+space");
        // From here on the result must be empty: a bare key, a key without a portal name and a
        // sequence of two combinations give no trigger.
        QTest::newRow("no modifier") << QStringLiteral("K") << QString();
        QTest::newRow("a key it cannot name") << QStringLiteral("Ctrl+Home") << QString();
        QTest::newRow("two combinations") << QStringLiteral("Ctrl+K, Ctrl+L") << QString();
    }
    void triggerAsThePortalWritesIt()
    {
        QFETCH(QString, combination);
        QFETCH(QString, trigger);
        QCOMPARE(PortalGlobalShortcut::triggerOf(QKeySequence::fromString(combination, QKeySequence::PortableText)),
                 trigger);
    }

    void withoutABusSaysWhy()
    {
        // A QDBusConnection made from a name nobody connected is not connected, so the test
        // behaves the same whether or not a session bus is running.
        PortalGlobalShortcut shortcut(QDBusConnection(QStringLiteral("no-such-connection")));
        int refusals = 0;
        shortcut.onRefused([&refusals](const QString&) { ++refusals; });
        QVERIFY(!shortcut.bind(QKeySequence(QStringLiteral("Ctrl+Alt+K")), [] {}));
        QVERIFY(shortcut.problem().contains(QStringLiteral("session bus")));
        // The failure is told through the return value and problem() alone; the refusal callback
        // stays silent.
        QCOMPARE(refusals, 0);
    }
};

QTEST_MAIN(TestPortalGlobalShortcut)
#include "tst_portalglobalshortcut.moc"
