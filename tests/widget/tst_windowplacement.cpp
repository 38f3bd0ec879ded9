// Where the window opens, on the screens a desktop may have: the available areas in logical pixels.
#include "aboutpage.h"
#include "fakes.h"
#include "myapp.h"
#include "navigator.h"
#include "windowplacement.h"

#include <QAbstractButton>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <optional>

using namespace klb;
using namespace klb::test;

using Screens = QList<QRect>;
using Saved = std::optional<QRect>;
// Lets the test table carry the optional as a column; an empty one stands for no rectangle kept.
Q_DECLARE_METATYPE(Saved)

class TestWindowPlacement final : public QObject {
    Q_OBJECT

private slots:
    void place_data();
    void place();
    void keptAcrossRuns();
    void forcedSizeIsNotKept_data();
    void forcedSizeIsNotKept();
    void hostileGeometryIsNone_data();
    void hostileGeometryIsNone();
    void leastSizeHoldsTheAboutEntries();
};

// The size is cut to the available area and then centred in it: 1280 × 900 around 400 × 700 leaves
// 880 × 200, so the corner is (440, 100). A saved rectangle keeps its position only where it lies
// wholly on a screen.
void TestWindowPlacement::place_data()
{
    QTest::addColumn<Screens>("screens");
    QTest::addColumn<int>("pointer"); // the screen under the pointer
    QTest::addColumn<Saved>("saved");
    QTest::addColumn<QRect>("expected");

    const QRect fullHd(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1280, 1024);
    // 1280 × 900 device pixels at scale factors 1, 1.5 and 2, as Qt reports them in logical pixels.
    QTest::newRow("first run, room") << Screens{{0, 0, 1280, 900}} << 0 << Saved() << QRect(440, 100, 400, 700);
    // Of the 453 pixels left over in width, 227 go to the left and 226 to the right. The height is
    // cut from 700 to 600, which leaves the top at 0.
    QTest::newRow("first run, scale 1.5") << Screens{{0, 0, 853, 600}} << 0 << Saved() << QRect(227, 0, 400, 600);
    QTest::newRow("first run, scale 2") << Screens{{0, 0, 640, 450}} << 0 << Saved() << QRect(120, 0, 400, 450);
    // The area starts at y = 32, so the window's top has to start from the area's origin and not
    // from 0.
    QTest::newRow("below a top panel") << Screens{{0, 32, 640, 418}} << 0 << Saved() << QRect(120, 32, 400, 418);
    // Here the least size wins over the screen. The window starts at the area's corner, since
    // centring something larger than the area would give a negative position.
    QTest::newRow("smaller than the least size")
        << Screens{{0, 0, 320, 240}} << 0 << Saved() << QRect(QPoint(0, 0), WindowPlacement::leastSize);
    // The second screen's origin counts: x = 1920 + (1280 − 400) / 2 = 2360, y = (1024 − 700) / 2
    // = 162.
    QTest::newRow("pointer on the second screen")
        << Screens{fullHd, right} << 1 << Saved() << QRect(2360, 162, 400, 700);
    QTest::newRow("saved, still fits") << Screens{fullHd} << 0 << Saved({100, 50, 420, 720})
                                       << QRect(100, 50, 420, 720);
    // The pointer is on the first screen, yet the window stays on the second: its edges at 2500
    // and 900 are within 3200 and 1024.
    QTest::newRow("saved on the second screen")
        << Screens{fullHd, right} << 0 << Saved({2000, 100, 500, 800}) << QRect(2000, 100, 500, 800);
    // The size survives and the position does not: (1920 − 500) / 2 = 710 and (1080 − 800) / 2 =
    // 140.
    QTest::newRow("saved screen gone: recentred")
        << Screens{fullHd} << 0 << Saved({2000, 100, 500, 800}) << QRect(710, 140, 500, 800);
    // The window would reach to 2100 × 1300 on a screen of 1920 × 1080; overlapping a screen is
    // not enough to keep the position.
    QTest::newRow("saved partly off screen: recentred")
        << Screens{fullHd} << 0 << Saved({1700, 600, 400, 700}) << QRect(760, 190, 400, 700);
    QTest::newRow("saved larger than the screen is now: shrunk")
        << Screens{{0, 0, 640, 450}} << 0 << Saved({0, 0, 400, 700}) << QRect(120, 0, 400, 450);
    // 100 × 100 is dropped altogether, not raised to the least size, so the first-run 400 × 700 is
    // centred.
    QTest::newRow("saved below the least size: first size")
        << Screens{fullHd} << 0 << Saved({10, 10, 100, 100}) << QRect(760, 190, 400, 700);
}

void TestWindowPlacement::place()
{
    QFETCH(Screens, screens);
    QFETCH(int, pointer);
    QFETCH(Saved, saved);
    QFETCH(QRect, expected);
    const QRect placed = WindowPlacement::place(saved, screens, screens[pointer]);
    QCOMPARE(placed, expected);
    QVERIFY(placed.width() >= WindowPlacement::leastSize.width());
    QVERIFY(placed.height() >= WindowPlacement::leastSize.height());
}

// What a run leaves is what the next one finds, in its own settings file.
void TestWindowPlacement::keptAcrossRuns()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("koulingban.conf"));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // This has to lie on the screen and be no smaller than the least size, or restore would change
    // it and the comparison below would fail.
    const QRect left(available.topLeft() + QPoint(10, 20), QSize(380, 500));
    {
        // Leaving this block destroys the QSettings, which writes its changes to the file before
        // the second one, standing for the next run, is opened.
        QSettings settings(file, QSettings::IniFormat);
        QWidget window;
        WindowPlacement::restore(window, settings);
        QCOMPARE(window.minimumSize(), WindowPlacement::leastSize);
        window.setGeometry(left);
        WindowPlacement::save(window, settings);
    }
    QSettings settings(file, QSettings::IniFormat);
    QWidget window;
    WindowPlacement::restore(window, settings);
    QCOMPARE(window.geometry(), left);

    // A string that does not convert to a rectangle counts as nothing kept, so the first-run size
    // is expected, cut to the screen.
    settings.setValue(QStringLiteral("window/geometry"), QStringLiteral("not a rectangle"));
    QWidget fresh;
    WindowPlacement::restore(fresh, settings);
    QCOMPARE(fresh.size(), WindowPlacement::preferredSize.boundedTo(available.size()));
}

// Shrunk to fit this screen, the window's size is not the one kept: the next run on a larger screen
// has the size wanted. A size the user gave it is kept as it is.
void TestWindowPlacement::forcedSizeIsNotKept_data()
{
    QTest::addColumn<bool>("resizedByTheUser");
    QTest::newRow("as the screen forced it") << false;
    QTest::newRow("resized by the user") << true;
}

// With 1000 pixels available, 1500 is stored and the window opens 1000 high. Saving it untouched
// must leave 1500 in the settings; after a resize by the user it must store 990.
void TestWindowPlacement::forcedSizeIsNotKept()
{
    QFETCH(bool, resizedByTheUser);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QSettings settings(dir.filePath(QStringLiteral("koulingban.conf")), QSettings::IniFormat);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Taller than the screen by half.
    const QSize wanted(400, available.height() * 3 / 2);
    settings.setValue(QStringLiteral("window/geometry"), QRect(available.topLeft(), wanted));
    QWidget window;
    WindowPlacement::restore(window, settings);
    QCOMPARE(window.height(), available.height());
    if (resizedByTheUser)
        window.resize(380, available.height() - 10);
    WindowPlacement::save(window, settings);
    const QRect kept = settings.value(QStringLiteral("window/geometry")).toRect();
    QCOMPARE(kept.size(), resizedByTheUser ? QSize(380, available.height() - 10) : wanted);
    // The position is the window's own in both rows, even where the size kept is not the one
    // shown.
    QCOMPARE(kept.topLeft(), window.geometry().topLeft());
}

// The values are in the text form QSettings uses for a QRect: x, y, width, height. In the first
// row the right edge, 2147483647 + 400 − 1, is past the largest int.
void TestWindowPlacement::hostileGeometryIsNone_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("left at the largest int") << QByteArray("@Rect(2147483647 0 400 500)");
    // The right edge, −5 + 2147483647 − 1 = 2147483641, still fits an int, so looking at that edge
    // alone would let this row through.
    QTest::newRow("width of the largest int from the left") << QByteArray("@Rect(-5 0 2147483647 500)");
    // Taken for a window merely off screen, this would be recentred with its 400 × 500; the test
    // expects the preferred size instead.
    QTest::newRow("the smallest ints") << QByteArray("@Rect(-2147483648 -2147483648 400 500)");
}

// A hand-edited rectangle whose size cannot be computed opens the window as if none were kept.
void TestWindowPlacement::hostileGeometryIsNone()
{
    QFETCH(QByteArray, stored);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("koulingban.conf"));
    {
        // Written as text, since building the first row's QRect here would already overflow. The
        // block closes the file before QSettings reads it.
        QFile conf(file);
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[window]\ngeometry=" + stored + "\n");
    }
    QSettings settings(file, QSettings::IniFormat);
    QWidget window;
    WindowPlacement::restore(window, settings);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(window.size(), WindowPlacement::preferredSize.boundedTo(available.size()));
}

// At the least size each about entry still has the room it asks for, side by side in the window.
void TestWindowPlacement::leastSizeHoldsTheAboutEntries()
{
    // Declared before the window, so that both are still there when the window and its page are
    // destroyed.
    FixedMetadata metadata(QStringLiteral("1.0.0+1"));
    NoUrls urls;
    Navigator window(&MyApp::theme);
    window.addRoute(QStringLiteral("/"), [&](Navigator& nav) -> QWidget* {
        return new AboutPage(nav, metadata, urls, [] { return QtFuture::makeReadyFuture(QStringLiteral("1.0.0")); },
                             {});
    });
    window.pushNamed(QStringLiteral("/"));
    window.resize(WindowPlacement::leastSize);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The entries are found by object names ending in "Entry"; the count below keeps the loop from
    // passing on an empty list.
    const QList<QAbstractButton*> entries =
        window.findChildren<QAbstractButton*>(QRegularExpression(QStringLiteral("Entry$")));
    QCOMPARE(entries.size(), 4);
    for (const QAbstractButton* entry : entries) {
        // An entry's own geometry is relative to its parent, so it is mapped to the window before
        // the two are compared.
        const QRect inWindow(entry->mapTo(&window, QPoint()), entry->size());
        QVERIFY2(window.rect().contains(inWindow), qPrintable(entry->objectName()));
        // The version arrives after the first layout.
        QTRY_VERIFY2(entry->width() >= entry->sizeHint().width(), qPrintable(entry->objectName()));
    }
}

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
