// A knock from anywhere on X11: the real binary on a private Xvfb with desktop/knockAnywhere on,
// another client's window (this test's) focused, keys typed through XTest (xdotool), the merit read
// off the disk.
#include "e2etest.h"
#include "x11globalshortcut.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QWidget>

using namespace klb;

namespace {

// Another client's window that counts the keys it is given.
class KeyCounter final : public QWidget {
public:
    int presses = 0;
    int shortcutPresses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        ++presses;
        if (event->key() == Qt::Key_K && event->modifiers().testFlag(Qt::ControlModifier))
            ++shortcutPresses;
    }
};

} // namespace

class TestKnockAnywhere final : public E2eTest {
    Q_OBJECT

public:
    using E2eTest::E2eTest;

private slots:
    void combinationKnocksOncePerPress_data();
    void combinationKnocksOncePerPress();
    void heldCombinationKnocksOnce();
    void takenUntilTheOtherLetsGo();

private:
    void writeSettings(const QByteArray& desktop);
    // The app's window, and this test's own window focused over it.
    WId openBehind(KeyCounter& other, QPoint* block);
    void key(const QString& keys) { m_desk.xdotool({QStringLiteral("key"), keys}); }
};

void TestKnockAnywhere::writeSettings(const QByteArray& desktop)
{
    QVERIFY(m_desk.writeSettings("[desktop]\n" + desktop));
}

WId TestKnockAnywhere::openBehind(KeyCounter& other, QPoint* block)
{
    const WId window = openWindow(m_desk.launch(), block);
    if (!window)
        return 0;
    other.setWindowTitle(QStringLiteral("another client"));
    // Beside the app's window, whose merit line is read off the screen.
    other.setGeometry(0, 0, 100, 100);
    other.show();
    if (!QTest::qWaitForWindowExposed(&other))
        return 0;
    m_desk.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(other.winId())});
    if (m_desk.xdotool({QStringLiteral("getwindowfocus")}).trimmed().toULongLong() != other.winId())
        return 0;
    return window;
}

void TestKnockAnywhere::combinationKnocksOncePerPress_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("combination");
    QTest::addColumn<int>("knocksPerPress");
    QTest::newRow("the default, Ctrl+Alt+K") << QByteArray("knockAnywhere=true\n") << QStringLiteral("ctrl+alt+k") << 1;
    QTest::newRow("with NumLock on") << QByteArray("knockAnywhere=true\n") << QStringLiteral("ctrl+alt+k") << 1;
    QTest::newRow("one of the user's") << QByteArray("knockAnywhere=true\nknockAnywhereShortcut=Ctrl+Shift+F9\n")
                                       << QStringLiteral("ctrl+shift+F9") << 1;
    QTest::newRow("off, as by default") << QByteArray() << QStringLiteral("ctrl+alt+k") << 0;
    QTest::newRow("the old combination, changed")
        << QByteArray("knockAnywhere=true\nknockAnywhereShortcut=Ctrl+Shift+F9\n") << QStringLiteral("ctrl+alt+k") << 0;
}

void TestKnockAnywhere::combinationKnocksOncePerPress()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, combination);
    QFETCH(int, knocksPerPress);
    const bool locks = QByteArray(QTest::currentDataTag()).contains("NumLock");
    writeSettings(settings);
    KeyCounter other;
    QPoint block;
    const WId window = openBehind(other, &block);
    QVERIFY2(window, "no window, or the other one never took the focus");
    if (locks)
        key(QStringLiteral("Num_Lock"));
    // The X server outlives the row: NumLock goes off again, whatever happens.
    const auto unlock = qScopeGuard([&] {
        if (locks)
            key(QStringLiteral("Num_Lock"));
    });

    for (int i = 0; i < 3; ++i)
        key(combination);
    // The other window keeps every other key.
    key(QStringLiteral("x"));
    QTRY_VERIFY(other.presses >= (locks ? 2 : 1));
    // A click after the keys: once it shows, every knock the keys gave is on the screen too.
    m_desk.click(block, 1, 0);
    const qint64 expected = 3 * knocksPerPress + 1;
    QVERIFY(m_desk.waitForCount(window, expected));
    QTRY_COMPARE(m_desk.storedCredit(), expected);
    if (knocksPerPress > 0)
        QCOMPARE(other.shortcutPresses, 0);
}

// The server repeats a held key (shown on the other window first); the combination knocks once.
void TestKnockAnywhere::heldCombinationKnocksOnce()
{
    writeSettings("knockAnywhere=true\n");
    KeyCounter other;
    QPoint block;
    const WId window = openBehind(other, &block);
    QVERIFY2(window, "no window, or the other one never took the focus");
    m_desk.xdotool({QStringLiteral("keydown"), QStringLiteral("x")});
    QTest::qWait(1500); // the hold itself
    m_desk.xdotool({QStringLiteral("keyup"), QStringLiteral("x")});
    QTRY_VERIFY2(other.presses > 1, "the server does not repeat a held key here");

    m_desk.xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+k")});
    QTest::qWait(1500); // the hold itself
    m_desk.xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+k")});
    m_desk.click(block, 1, 0);
    QVERIFY(m_desk.waitForCount(window, 2));
    QTRY_COMPARE(m_desk.storedCredit(), 2);
}

// Another program (this test) holds the combination when the app starts: refused, and taken once
// that program lets go, with no restart and no change of the settings.
void TestKnockAnywhere::takenUntilTheOtherLetsGo()
{
    X11GlobalShortcut holder;
    int held = 0;
    QVERIFY(holder.bind(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K), [&held] { ++held; }));
    writeSettings("knockAnywhere=true\n");
    QProcess* app = m_desk.launch();
    QPoint block;
    const WId window = openWindow(app, &block);
    QVERIFY2(window, "no window with its woodblock appeared");
    QByteArray said;
    QTRY_VERIFY2((said += app->readAllStandardOutput()).contains("Ctrl+Alt+K is taken by another program"),
                 said.constData());
    // The holder is busy: the press is its, not the app's.
    key(QStringLiteral("ctrl+alt+k"));
    QTRY_COMPARE(held, 1);

    holder.unbind();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            key(QStringLiteral("ctrl+alt+k"));
            return m_desk.storedCredit() >= 1;
        }(),
        10000);
    QCOMPARE(held, 1);
    quit(app);
}

int main(int argc, char* argv[])
{
    return E2eTest::exec<TestKnockAnywhere>(argc, argv);
}

#include "tst_knockanywhere.moc"
