// The knock screen under store faults: the banner that says so, found as a
// widget, driven by an in-memory store and by the real one over a temporary
// directory.
#include "consolecapture.h"
#include "fakes.h"
#include "homefixture.h"
#include "myapp.h"
#include "myhomepage.h"
#include "navigator.h"
#include "preferencefile.h"
#include "preferencemeritstore.h"
#include "preferencestore.h"
#include "storebanner.h"
#include "woodblockview.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace klb;
using namespace klb::test;

namespace {

using Health = StoreHealth;

// A file that can't be opened gives the same empty array as an empty one, so a missing file fails
// the later comparisons with real bytes, and fails the JSON lookups too, instead of stopping the
// test here.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only if every byte was taken. The file is closed, and its buffer flushed, when f goes out
// of scope, so the caller can open the path at once.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Each test picks a store, opens the knock screen over it with open(), then changes the state of
// the store, the record or the sync counts and reads the banner. Qt Test runs all of them on one
// object, so what cleanup() doesn't reset carries over to the next test.
class TestStoreBanner final : public QObject {
    Q_OBJECT

private slots:
    void init() { m_capture.into(&m_lines); }
    void cleanup()
    {
        // The order matters: the navigator was built on the store and the record, so it goes
        // before either store. m_page points at a screen of that navigator and must not outlast
        // it. m_real works over m_preferences and so goes before the slot is reopened. The capture
        // is let go last, to take in what the teardown prints.
        m_nav.reset();
        m_page = nullptr;
        m_fake.reset();
        m_real.reset();
        m_preferences.reopen();
        m_capture.release();
    }

    // Health as the store reports it, then what the user does; the banner
    // follows.
    void followsTheStore_data()
    {
        QTest::addColumn<Health>("health");
        QTest::addColumn<QString>("action"); // dismiss, afresh, saved
        QTest::addColumn<bool>("afreshWorks");
        QTest::addColumn<QString>("shown"); // the message, "" when hidden
        QTest::addColumn<bool>("buttons");
        const QString unreadable = QStringLiteral("未能读取已保存的功德，文件未作任何改动。");
        const QString notSaving = QStringLiteral("功德照常计数，但暂时无法保存。");
        QTest::newRow("all well") << StoreHealth::ok << "" << true << "" << false;
        QTest::newRow("unreadable") << StoreHealth::cannotRead << "" << true << unreadable << true;
        QTest::newRow("unreadable, dismissed") << StoreHealth::cannotRead << "dismiss" << true << "" << false;
        QTest::newRow("unreadable, started afresh") << StoreHealth::cannotRead << "afresh" << true << "" << false;
        // The one row where the click leaves the banner up: the attempt is made and counted, but
        // fails, so the message changes and both buttons stay for another try.
        QTest::newRow("unreadable, cannot start afresh")
            << StoreHealth::cannotRead << "afresh" << false << QStringLiteral("未能另存无法读取的文件，未作任何改动。")
            << true;
        QTest::newRow("not saving") << StoreHealth::cannotWrite << "" << true << notSaving << false;
        QTest::newRow("not saving, then saved") << StoreHealth::cannotWrite << "saved" << true << "" << false;
    }
    void followsTheStore()
    {
        QFETCH(Health, health);
        QFETCH(QString, action);
        QFETCH(bool, afreshWorks);
        QFETCH(QString, shown);
        QFETCH(bool, buttons);
        m_fake = std::make_unique<FakeMeritStore>();
        m_fake->afreshWorks = afreshWorks;
        open(*m_fake);
        // Taken while no fault is known, as the measure for the rows that end without a banner:
        // the block must come back to exactly this place and size.
        const QRect blockAlone = m_page->woodblock()->geometry();
        // Set after the screen is open, so these rows test the banner's answer to a change. A
        // fault already there when the screen opens is tested by realStore().
        m_fake->setHealth(health);
        if (action == u"dismiss")
            QTest::mouseClick(button("dismissBannerButton"), Qt::LeftButton);
        else if (action == u"afresh")
            QTest::mouseClick(button("startAfreshButton"), Qt::LeftButton);
        else if (action == u"saved")
            m_fake->setHealth(StoreHealth::ok);

        StoreBanner* banner = m_page->storeBanner();
        QTRY_COMPARE(banner->isVisible(), !shown.isEmpty());
        // Counts attempts, not successes: both afresh rows expect 1, the failing one included, and
        // showing or dismissing the banner must make none.
        QCOMPARE(m_fake->afreshCalls, action == u"afresh" ? 1 : 0);
        if (shown.isEmpty()) {
            // The screen looks as it does when all is well.
            QTRY_COMPARE(m_page->woodblock()->geometry(), blockAlone);
            return;
        }
        QCOMPARE(banner->message(), shown);
        QCOMPARE(button("startAfreshButton")->isVisible(), buttons);
        QCOMPARE(button("dismissBannerButton")->isVisible(), buttons);
        QVERIFY(!banner->accessibleName().isEmpty());
        // Drawn in the theme's colours.
        const QImage image = banner->grab().toImage();
        // Two pixels in from the top left corner, where only the fill should be. A border or
        // corner radius that reached this point would fail here even with the right fill.
        QCOMPARE(image.pixel(2, 2), MyApp::theme().errorContainer);
    }

    // A record that cannot write says so too, and the banner goes when it writes again.
    void recordThatCannotWriteShowsTheBanner()
    {
        m_fake = std::make_unique<FakeMeritStore>();
        open(*m_fake);
        StoreBanner* banner = m_page->storeBanner();
        QVERIFY(!banner->isVisible());
        // Setting the field tells no one; the signal on the next line makes the screen look again.
        // The store itself stays well throughout, so the banner can only come from the record.
        m_record.state = StoreHealth::cannotWrite;
        emit m_record.healthChanged();
        QTRY_VERIFY(banner->isVisible());
        QCOMPARE(banner->message(), QStringLiteral("功德照常计数，但暂时无法保存。"));
        QVERIFY(!button("startAfreshButton")->isVisible());
        // Put back to ok for later tests as well, since m_record is shared and cleanup() leaves it
        // alone.
        m_record.state = StoreHealth::ok;
        emit m_record.healthChanged();
        QTRY_VERIFY(!banner->isVisible());
    }

    // The sync folder's trouble is said once each time it changes, can be dismissed, and goes when mended; the
    // stores' own trouble comes first.
    void syncProblemShowsTheBanner()
    {
        m_fake = std::make_unique<FakeMeritStore>();
        open(*m_fake);
        FakeSyncedCounts counts;
        m_page->followSync(counts);
        StoreBanner* banner = m_page->storeBanner();
        QVERIFY(!banner->isVisible());
        counts.kind = ErrorKind::damaged;
        counts.file = QStringLiteral("koulingban-b2.json");
        counts.announceProblem();
        QTRY_VERIFY(banner->isVisible());
        QCOMPARE(banner->message(), QStringLiteral("同步文件夹里的 koulingban-b2.json 读不了（文件已损坏），已跳过。"));
        QTest::mouseClick(button("dismissBannerButton"), Qt::LeftButton);
        QTRY_VERIFY(!banner->isVisible());
        counts.announceProblem(); // the same again: not said again
        QVERIFY(!banner->isVisible());
        // Another kind of trouble, so the earlier dismissal no longer holds. It concerns the
        // folder as a whole, hence no file name.
        counts.kind = ErrorKind::folderNotFound;
        counts.file.clear();
        counts.announceProblem();
        QTRY_VERIFY(banner->isVisible());
        QVERIFY(banner->message().startsWith(QStringLiteral("同步文件夹暂时用不了")));
        // The folder's trouble still stands, so the banner is already up and only its message can
        // show which of the two comes first.
        m_record.state = StoreHealth::cannotWrite;
        emit m_record.healthChanged();
        QTRY_COMPARE(banner->message(), QStringLiteral("功德照常计数，但暂时无法保存。"));
        m_record.state = StoreHealth::ok;
        emit m_record.healthChanged();
        // Both troubles have to be gone before the banner may hide; the record was mended just
        // above, this mends the folder.
        counts.kind = ErrorKind::none;
        counts.announceProblem();
        QTRY_VERIFY(!banner->isVisible());
    }

    // Tab reaches the banner's buttons, each shows a ring when focused,
    // and Return or Space presses it.
    void keyboardReachesTheButtons_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Return") << Qt::Key_Return;
        QTest::newRow("Space") << Qt::Key_Space;
    }
    void keyboardReachesTheButtons()
    {
        QFETCH(Qt::Key, key);
        m_fake = std::make_unique<FakeMeritStore>();
        open(*m_fake);
        m_fake->setHealth(StoreHealth::cannotRead);
        QPushButton* afresh = button("startAfreshButton");
        QTRY_VERIFY(afresh->isVisible());
        // Taken before the button has the focus, as the picture the focused one must differ from.
        const QImage unfocused = afresh->grab().toImage();
        m_page->setFocus();
        // The limit ends the loop if the button is not in the tab order; the check below then
        // fails instead of the test hanging. Each Tab goes to whichever widget has the focus by
        // then.
        for (int i = 0; i < 10 && !afresh->hasFocus(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(afresh->hasFocus());
        QVERIFY2(afresh->grab().toImage() != unfocused, "no focus ring");
        const qint64 before = m_page->credit();
        QTest::keyClick(afresh, key);
        QCOMPARE(m_fake->afreshCalls, 1);
        QCOMPARE(m_page->credit(), before); // pressed, not knocked
    }

    // The real store over files: what the user sees and what is left on disk.
    void realStore_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fault");
        // Cut off inside the second key. The first pair is whole, but its 1234 must not be
        // salvaged: the file counts as unreadable.
        QTest::newRow("torn file") << QByteArray("{\"koulingban.credit\":1234,\"koulingban.so") << "unreadable";
        // Valid JSON, but the top level is an array, so the credit inside it doesn't count.
        QTest::newRow("not an object") << QByteArray(R"([{"koulingban.credit":1234}])") << "unreadable";
        QTest::newRow("a directory in place of the file") << QByteArray() << "directory";
    }
    void realStore()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fault);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.json"));
        // mkpath makes preferences.json itself a directory, and the child keeps it from being
        // empty, so a plain remove can't clear it out of the way of a save.
        if (fault == u"directory")
            QVERIFY(QDir().mkpath(path + QStringLiteral("/keep")));
        else
            QVERIFY(writeFile(path, bytes));
        // The path is in its faulty state before the slot and the store open it, because the
        // unreadable rows expect the banner as soon as the screen is open.
        m_preferences.reopen(PreferenceFile::backend(path));
        m_real = std::make_unique<PreferenceMeritStore>(m_preferences);
        open(*m_real);
        StoreBanner* banner = m_page->storeBanner();

        if (fault == u"directory") {
            // A directory at the path is not reported on opening; the trouble shows only when a
            // save is tried.
            QVERIFY(!banner->isVisible());
            m_page->add();
            QTRY_VERIFY(banner->isVisible()); // once the save has failed
            QVERIFY(banner->message().contains(QStringLiteral("无法保存")));
            QTRY_COMPARE(m_page->credit(), 1);
            QVERIFY(QDir(path).removeRecursively());
            m_page->add();
            QTRY_VERIFY(!banner->isVisible()); // saved again
            // 2, not 1: the knock whose save failed was kept in memory and is written together
            // with the second.
            QCOMPARE(QJsonDocument::fromJson(readAll(path)).object().value(QStringLiteral("koulingban.credit")), 2);
            return;
        }

        QVERIFY(banner->isVisible());
        m_page->add();
        // Gives a wrongly accepted knock, or a save, time to happen before the checks that neither
        // did.
        QTest::qWait(20);
        QCOMPARE(m_page->credit(), 0);
        QCOMPARE(readAll(path), bytes); // nothing changed until the user asks
        QTest::mouseClick(button("startAfreshButton"), Qt::LeftButton);
        QTRY_VERIFY(!banner->isVisible());
        // Matched by pattern because the end of the name is not fixed here. Exactly one file must
        // be set aside, with the old bytes intact.
        const QStringList aside =
            QDir(dir.path()).entryList({QStringLiteral("preferences.json.unreadable-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(dir.filePath(aside.first())), bytes);
        m_page->add();
        QTRY_COMPARE(m_page->credit(), 1);
        m_preferences.reopen(PreferenceFile::backend(path));
        // Counting starts again from nothing: 1, not 1235. The old 1234 lives on only in the file
        // set aside.
        QCOMPARE(QJsonDocument::fromJson(readAll(path)).object().value(QStringLiteral("koulingban.credit")), 1);
        QCOMPARE(readAll(dir.filePath(aside.first())), bytes);
    }

private:
    FakeRecord m_record;
    TimerBoard m_timers;

    // The store is taken by reference and must live until m_nav is reset, which is why the tests
    // keep theirs in members and not in locals.
    void open(MeritStore& store)
    {
        m_nav = knockScreenNavigator(store, m_record, m_timers.factory());
        m_page = openKnockScreen(*m_nav);
        QVERIFY2(m_page, "the knock screen did not open");
    }
    // Finds hidden buttons too, so tests can check that one is not visible. Null if the banner has
    // no button of that object name.
    QPushButton* button(const char* name) const
    {
        return m_page->storeBanner()->findChild<QPushButton*>(QLatin1String(name));
    }

    // Members are destroyed in reverse order, so the navigator goes before the stores, and the
    // stores before the slot they may work over.
    PreferenceSlot m_preferences;
    std::unique_ptr<FakeMeritStore> m_fake;
    std::unique_ptr<PreferenceMeritStore> m_real;
    std::unique_ptr<Navigator> m_nav;
    MyHomePage* m_page = nullptr;
    QStringList m_lines;
    ConsoleCapture m_capture;
};

QTEST_MAIN(TestStoreBanner)
#include "tst_storebanner.moc"
