/*
 * Knocks on the real knock screen and follows the figures through the SQLite record, the
 * preference file and the statistics screen. The current merit goes to a preference store and the
 * history to a record that each test opens itself, so resetting one and clearing the other can be
 * told apart. A later run is played by opening a second record on the same path. A fake clock sets
 * the day, and loading is waited for by polling, since start() does not promise a loaded record on
 * return.
 */
#include "backuplist.h"
#include "dialogoverlay.h"
#include "homefixture.h"
#include "myhomepage.h"
#include "navigator.h"
#include "noticeoverlay.h"
#include "pooleduserfiles.h"
#include "preferencefile.h"
#include "preferencemeritstore.h"
#include "progressline.h"
#include "recordbackup.h"
#include "recordbackupshelf.h"
#include "settings.h"
#include "sqliterecord.h"
#include "statsfigures.h"
#include "statspage.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace klb;
using namespace klb::test;

// The knock and statistics screens over the SQLite record and the preference file.
class TestStatsRecord final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void recordOutlivesResetAndGoesWithClear();
    void roundsOverTheRecordAndTheClock();
    void thousandsOfBackupsComeAPageAtATime();

private:
    void open(PracticeRecord& record);
    // Null while another screen is current, so it can be polled until the statistics screen has
    // opened.
    StatsPage* page() const { return qobject_cast<StatsPage*>(m_nav->currentScreen()); }

    std::optional<QTemporaryDir> m_dir;
    PooledUserFiles m_files;
    std::unique_ptr<Navigator> m_nav;
    TimerBoard m_timers;
    PreferenceSlot m_preferences;
    // Built over the slot, so it is declared after it; init() gives the slot a new file and this
    // store stays the same object for the whole run.
    PreferenceMeritStore m_merit{m_preferences};
};

void TestStatsRecord::init()
{
    m_dir.emplace();
    m_preferences.reopen(PreferenceFile::backend(m_dir->filePath(QStringLiteral("preferences.json"))));
}

void TestStatsRecord::cleanup()
{
    // The screens work on m_merit, so they go before the slot beneath it is reopened.
    m_nav.reset();
    m_preferences.reopen();
}

void TestStatsRecord::open(PracticeRecord& record)
{
    m_nav = knockScreenNavigator(m_merit, record, m_timers.factory());
    // The route keeps the record by reference and may be pushed only while that record lives. The
    // credit is looked up on the knock screen at each call, so the statistics show its present
    // value, not the one from when the route was added.
    m_nav->addRoute(QStringLiteral("/stats_page"), [this, &record](Navigator& nav) -> QWidget* {
        return new StatsPage(
            nav, record, [&nav] { return nav.findChild<MyHomePage*>()->credit(); }, m_files);
    });
    QVERIFY2(openKnockScreen(*m_nav), "the knock screen did not open");
}

void TestStatsRecord::recordOutlivesResetAndGoesWithClear()
{
    const QString path = m_dir->filePath(QStringLiteral("practice-record.sqlite"));
    FakeClock clock;
    // Held by pointer so that the test can close this run's record before it opens the file again
    // at the end.
    auto record = std::make_unique<SqliteRecord>(path, clock);
    record->start();
    open(*record);
    auto* home = qobject_cast<MyHomePage*>(m_nav->currentScreen());
    for (int i = 0; i < 3; ++i)
        home->add();
    home->resetMerit();
    QTRY_COMPARE(home->credit(), 0);
    home->add();
    QTRY_COMPARE(home->credit(), 1);
    QTest::mouseClick(home->meritLabel(), Qt::LeftButton);
    QTRY_VERIFY(page());
    // Three knocks, a reset and one more knock: the record still counts 3 + 1 = 4, while the
    // current merit starts over and stands at 1.
    QCOMPARE(page()->figures()->figure(QStringLiteral("累计"))->text(), QStringLiteral("4"));
    QCOMPARE(page()->figures()->figure(QStringLiteral("当前功德"))->text(), QStringLiteral("1"));
    // The first record is still open here, so its knocks must be written out before a second one
    // reads the file.
    record->flush();
    {
        SqliteRecord nextRun(path, clock);
        nextRun.start();
        QTRY_VERIFY(nextRun.isLoaded());
        QCOMPARE(nextRun.tally().total(), 4);
    }
    page()->openClearDialog();
    dialogButton(m_nav->currentDialog(), QStringLiteral("确定"))->click();
    QTRY_COMPARE(page()->figures()->figure(QStringLiteral("累计"))->text(), QStringLiteral("0"));
    // Clearing empties the record only; the merit of 1 is kept elsewhere and stays.
    QCOMPARE(home->credit(), 1);
    // Screens first, then the record they refer to; home dangles from here on.
    m_nav.reset();
    record.reset();
    SqliteRecord nextRun(path, clock);
    nextRun.start();
    QTRY_VERIFY(nextRun.isLoaded());
    QCOMPARE(nextRun.tally().total(), 0);
}

// Rounds on the SQLite record's today by the clock: a round that spans midnight starts again, a new
// run goes on mid-round from the file, and the bell comes with the 108th knock of the day.
void TestStatsRecord::roundsOverTheRecordAndTheClock()
{
    const QString path = m_dir->filePath(QStringLiteral("practice-record.sqlite"));
    FakeClock clock;
    // Thirty seconds before midnight at UTC+8, so the 60 seconds added below lead to 00:00:30 on
    // the 17th.
    clock.at = QDateTime(QDate(2026, 12, 16), QTime(23, 59, 30), Qt::OffsetFromUTC, 8 * 3600);
    MemorySettingsStore file;
    Settings settings(file);
    settings.setRoundSize(108);
    // Shared by both runs, so the bell counts below add up over the two of them.
    auto sounds = std::make_shared<SoundLog>();
    // Finds the line anew at each call, because m_nav is replaced between the runs; it must not be
    // called while m_nav is empty.
    const auto line = [this] { return m_nav->findChild<ProgressLine*>()->text(); };
    {
        SqliteRecord record(path, clock);
        record.start();
        QTRY_VERIFY(record.isLoaded());
        m_nav = knockScreenNavigator(m_merit, record, m_timers.factory(), sounds, &settings);
        MyHomePage* home = openKnockScreen(*m_nav);
        QVERIFY(home);
        for (int i = 0; i < 100; ++i)
            home->add();
        QCOMPARE(line(), QStringLiteral("第 1 轮 · 100 / 108"));
        clock.at = clock.at.addSecs(60);
        for (int i = 0; i < 8; ++i)
            home->add();
        // 100 + 8 would be exactly 108, so a round carried over midnight would show as full and
        // ring the bell here.
        QCOMPARE(line(), QStringLiteral("第 1 轮 · 8 / 108"));
        QCOMPARE(sounds->count(QStringLiteral("bell:play")), 0);
        m_nav.reset();
    }
    // The next run reads today's 8 from the file.
    SqliteRecord record(path, clock);
    record.start();
    m_nav = knockScreenNavigator(m_merit, record, m_timers.factory(), sounds, &settings);
    MyHomePage* home = openKnockScreen(*m_nav);
    QVERIFY(home);
    // This run does not wait for isLoaded(), so the line is polled until the 8 has been read.
    QTRY_COMPARE(line(), QStringLiteral("第 1 轮 · 8 / 108"));
    // 8 + 99 = 107, one short of the round; the single knock after it makes 108 and rings the bell
    // once.
    for (int i = 0; i < 99; ++i)
        home->add();
    QCOMPARE(sounds->count(QStringLiteral("bell:play")), 0);
    home->add();
    QCOMPARE(sounds->count(QStringLiteral("bell:play")), 1);
    QCOMPARE(m_nav->notice()->text(), QStringLiteral("圆满一轮"));
    QCOMPARE(line(), QStringLiteral("第 1 轮 · 108 / 108"));
    // The screens go before the record they read.
    m_nav.reset();
}

void TestStatsRecord::thousandsOfBackupsComeAPageAtATime()
{
    const QString path = m_dir->filePath(QStringLiteral("practice-record.sqlite"));
    const QString backups = RecordBackup::directoryOf(path);
    QVERIFY(QDir().mkpath(backups));
    FakeClock clock;
    const QDate today = clock.now().date();
    // From 1000 days back to 1999 days ahead: 3000 files, one a day. Their 12 bytes are no
    // database, so the names can be listed but the contents not read.
    for (int d = -1000; d < 2000; ++d) {
        QFile file(RecordBackup::recordFile(backups, today.addDays(d)));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not a record") == 12);
    }
    SqliteRecord record(path, clock);
    record.start();
    QTRY_VERIFY(record.isLoaded());
    RecordBackupShelf shelf(record, m_preferences);
    open(record);
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    page()->setBackupShelf(shelf);
    // The UI thread turns while the shelf reads the names, and builds one page of them only.
    int beats = 0;
    QTimer beat;
    connect(&beat, &QTimer::timeout, this, [&beats] { ++beats; });
    // An interval of 0 fires whenever the event loop is idle, so the count stays at 0 if the loop
    // never gets to turn.
    beat.start(0);
    page()->backups()->open();
    QTRY_COMPARE(page()->backups()->entries().size(), BackupShelf::pageSize);
    QVERIFY(beats > 0);
    // The newest comes first: the loop above ended at d = 1999, and its file is marked as
    // unreadable.
    QCOMPARE(page()->backups()->entries().first()->text(),
             QStringLiteral("%1　无法读取").arg(today.addDays(1999).toString(Qt::ISODate)));
    QPushButton* more = page()->backups()->moreButton();
    QVERIFY(more);
    more->click();
    // The second page is added below the first, so the entries double and are not replaced.
    QTRY_COMPARE(page()->backups()->entries().size(), 2 * BackupShelf::pageSize);
}

QTEST_MAIN(TestStatsRecord)
#include "tst_statsrecord.moc"
