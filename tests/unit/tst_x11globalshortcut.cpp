#include "x11globalshortcut.h"

#include <QGuiApplication>
#include <QTest>

using namespace klb;

// Where the platform offers no X connection (offscreen), the
// grab is not offered and says why, and nothing is asked of a connection that is not there.
class TestX11GlobalShortcut final : public QObject {
    Q_OBJECT

private slots:
    void withoutAnXConnectionSaysWhy()
    {
        QVERIFY(!X11GlobalShortcut::available());
        X11GlobalShortcut shortcut;
        int knocks = 0;
        QVERIFY(!shortcut.bind(QKeySequence(QStringLiteral("Ctrl+Alt+K")), [&knocks] { ++knocks; }));
        QVERIFY(!shortcut.problem().isEmpty());
        shortcut.unbind();
        QCOMPARE(knocks, 0);
    }
};

QTEST_MAIN(TestX11GlobalShortcut)
#include "tst_x11globalshortcut.moc"
