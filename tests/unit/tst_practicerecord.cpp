/*
 * Runs SqliteRecord against a real database file in a temporary directory, with a clock that the
 * tests set by hand. The usual path is to add knocks, check the tally in memory, destroy the
 * record and open a new one on the same path, which shows what really reached the file. A record
 * opens its file only after start(), and stored knocks count only once isLoaded() is true, so
 * tests wait for that before they compare. Other tests spoil the file or block writing, and check
 * that counting goes on in memory and that the console gets one line, not one per attempt.
 */
#include "consolecapture.h"
#include "fakes.h"
#include "recordstats.h"
#include "sqliterecord.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace klb;
using namespace klb::test;

namespace {

// "2026-12-16=3 2026-12-17=1"
QString daysOf(const RecordTally& tally)
{
    QStringList out;
    // The days come in date order, not in the order of the knocks: with the clock set back from
    // the 17th to the 16th, the 16th still stands first.
    for (const auto& [day, knocks] : tally.days)
        out << day.toString(Qt::ISODate) + u'=' + QString::number(knocks);
    return out.join(u' ');
}

// Hours are summed over all days and empty ones are left out: knocks at noon on two days give
// "12=2".
QString hoursOf(const RecordTally& tally)
{
    QStringList out;
    for (int h = 0; h < 24; ++h) {
        if (tally.hours[std::size_t(h)])
            out << QString::number(h) + u'=' + QString::number(tally.hours[std::size_t(h)]);
    }
    return out.join(u' ');
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives a marker instead of empty bytes, so it cannot pass for an
    // empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool makeDatabase(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    // sqlite3_exec runs all statements in the string, so one call can create the table, fill it
    // and set its version.
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed after a failed open too, since SQLite may hand out a handle even then; closing a null
    // one does nothing.
    sqlite3_close(db);
    return ok;
}

} // namespace

// Qt Test runs a test once for each row of its _data slot, with init() and cleanup() around each
// run, so no row sees the file of another.
class TestPracticeRecord final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dayAndHourOfEachKnock_data();
    void dayAndHourOfEachKnock();
    void knocksBeforeOpeningAreKept();
    void turnsToTheNewDayAtMidnight();
    void clearEmptiesTheFile();
    void lastKnockTakenBack_data();
    void lastKnockTakenBack();
    void unreadableFileIsLeftAsItIs_data();
    void unreadableFileIsLeftAsItIs();
    void unwritableKnocksWaitInMemory_data();
    void unwritableKnocksWaitInMemory();

private:
    std::unique_ptr<SqliteRecord> open(bool waitUntilRead = true);

    // Optional so that init() can make a new directory and cleanup() can remove it between tests,
    // while the test object itself lives on.
    std::optional<QTemporaryDir> m_dir;
    QString m_path;
    FakeClock m_clock;
    QStringList m_lines;
    ConsoleCapture m_capture;
};

void TestPracticeRecord::init()
{
    m_dir.emplace();
    // The data directory does not exist yet: the record has to make it, and tests that need it
    // earlier make it themselves.
    m_path = m_dir->filePath(QStringLiteral("data/practice-record.sqlite"));
    m_clock = {};
    m_capture.into(&m_lines);
}

void TestPracticeRecord::cleanup()
{
    m_capture.release();
    // Destroying the QTemporaryDir deletes the directory with the database and whatever SQLite
    // left beside it.
    m_dir.reset();
}

// Starts a record on the test's path and waits for hasOpened(), which does not promise that the
// stored knocks have arrived; a test that compares those waits for isLoaded() as well. On a
// timeout it only warns and still returns the record, so the test fails at its own checks.
std::unique_ptr<SqliteRecord> TestPracticeRecord::open(bool waitUntilRead)
{
    auto record = std::make_unique<SqliteRecord>(m_path, m_clock);
    record->start();
    if (waitUntilRead && !QTest::qWaitFor([&] { return record->hasOpened(); }))
        qWarning("the record never opened");
    return record;
}

void TestPracticeRecord::dayAndHourOfEachKnock_data()
{
    // Each knock is a moment in ISO form with its UTC offset; the clock then stays at the last one
    // unless "today" names another moment.
    QTest::addColumn<QStringList>("knocks");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QList<qint64>>("figures"); // today, week, month, total, streak, longest

    QTest::newRow("midnight: 23:59:59.9 and 00:00:00.1 are two days")
        << QStringList{"2026-12-16T23:59:59.900+08:00", "2026-12-17T00:00:00.100+08:00"} << QString()
        << "2026-12-16=1 2026-12-17=1"
        << "0=1 23=1" << QList<qint64>{1, 2, 2, 2, 2, 2};
    // The 13th is a Sunday and the 14th a Monday, so the week has 2 knocks while month and total
    // have 3. The streak runs on across the week's edge.
    QTest::newRow("week starts on Monday")
        << QStringList{"2026-12-13T23:59:00+08:00", "2026-12-14T00:01:00+08:00", "2026-12-14T08:00:00+08:00"}
        << QString() << "2026-12-13=1 2026-12-14=2"
        << "0=1 8=1 23=1" << QList<qint64>{2, 2, 3, 3, 2, 2};
    QTest::newRow("Sunday is the week's last day")
        << QStringList{"2026-12-14T10:00:00+08:00", "2026-12-20T22:00:00+08:00"} << QString()
        << "2026-12-14=1 2026-12-20=1"
        << "10=1 22=1" << QList<qint64>{1, 2, 2, 2, 1, 1};
    // 2026-01-31 is a Saturday: both days fall in one week, so the week has 2 while the new month
    // has 1.
    QTest::newRow("month boundary") << QStringList{"2026-01-31T12:00:00+08:00", "2026-02-01T12:00:00+08:00"}
                                    << QString() << "2026-01-31=1 2026-02-01=1"
                                    << "12=2" << QList<qint64>{1, 2, 1, 2, 2, 2};
    QTest::newRow("year boundary, one week") << QStringList{"2026-12-31T09:00:00+08:00", "2027-01-01T09:00:00+08:00"}
                                             << QString() << "2026-12-31=1 2027-01-01=1"
                                             << "9=2" << QList<qint64>{1, 2, 1, 2, 2, 2};
    // The 4th is missing. The current streak is the 5th and 6th, 2 days; the longest is the 1st to
    // the 3rd, 3 days. All five days lie in the week from Monday, November 30.
    QTest::newRow("streaks with a gap") << QStringList{"2026-12-01T07:00:00+08:00", "2026-12-02T07:00:00+08:00",
                                                       "2026-12-03T07:00:00+08:00", "2026-12-05T07:00:00+08:00",
                                                       "2026-12-06T07:00:00+08:00"}
                                        << QString()
                                        << "2026-12-01=1 2026-12-02=1 2026-12-03=1 2026-12-05=1 2026-12-06=1"
                                        << "7=5" << QList<qint64>{1, 5, 5, 5, 2, 3};
    // With no knock on the 16th yet, the streak is counted back from the 15th and stays 2; today
    // is 0.
    QTest::newRow("streak lasts while today has no knock yet")
        << QStringList{"2026-12-14T07:00:00+08:00", "2026-12-15T07:00:00+08:00"} << "2026-12-16T06:00:00+08:00"
        << "2026-12-14=1 2026-12-15=1"
        << "7=2" << QList<qint64>{0, 2, 2, 2, 2, 2};
    // The 15th had no knock, so on the 16th the streak is 0 and the longest stays 2. The 13th was
    // a Sunday, which leaves 1 for the week.
    QTest::newRow("streak ends after a day without")
        << QStringList{"2026-12-13T07:00:00+08:00", "2026-12-14T07:00:00+08:00"} << "2026-12-16T06:00:00+08:00"
        << "2026-12-13=1 2026-12-14=1"
        << "7=2" << QList<qint64>{0, 1, 2, 2, 0, 2};
    // The same instant, 23:30 in Beijing, is 10:30 in New York: the first knock stays where it fell.
    QTest::newRow("time zone change") << QStringList{"2026-12-16T23:30:00+08:00", "2026-12-16T10:31:00-05:00"}
                                      << QString() << "2026-12-16=2"
                                      << "10=1 23=1" << QList<qint64>{2, 2, 2, 2, 1, 1};
    // 00:30 at +08:00 is 16:30 UTC on the day before, so the second knock comes a minute later but
    // on an earlier date. Today is then the 16th, and the knock of the 17th counts in the total
    // and the longest streak, not in today, week or month.
    QTest::newRow("time zone change across midnight")
        << QStringList{"2026-12-17T00:30:00+08:00", "2026-12-16T16:31:00+00:00"} << QString()
        << "2026-12-16=1 2026-12-17=1"
        << "0=1 16=1" << QList<qint64>{1, 1, 1, 2, 1, 2};
    QTest::newRow("clock set back a day") << QStringList{"2026-12-17T08:00:00+08:00", "2026-12-16T08:00:00+08:00"}
                                          << QString() << "2026-12-16=1 2026-12-17=1"
                                          << "8=2" << QList<qint64>{1, 1, 1, 2, 1, 2};
}

// Each knock lands on the local day and hour of its moment, in the file as in memory; what the clock
// does later moves nothing.
void TestPracticeRecord::dayAndHourOfEachKnock()
{
    QFETCH(QStringList, knocks);
    QFETCH(QString, now);
    QFETCH(QString, days);
    QFETCH(QString, hours);
    QFETCH(QList<qint64>, figures);

    auto record = open();
    QCOMPARE(record->health(), StoreHealth::ok);
    for (const QString& moment : knocks) {
        // The parsed time keeps the offset from the text, so its date and hour are those of that
        // place, whatever zone the machine is in.
        m_clock.at = QDateTime::fromString(moment, Qt::ISODateWithMs);
        QVERIFY(m_clock.at.isValid());
        record->addKnock();
    }
    if (!now.isEmpty())
        m_clock.at = QDateTime::fromString(now, Qt::ISODate);
    QCOMPARE(daysOf(record->tally()), days);
    QCOMPARE(hoursOf(record->tally()), hours);

    // A new run reads the same.
    record.reset();
    // There was no flush: destroying the old record has to write what still waited, or the new one
    // would read less.
    record = open();
    QTRY_VERIFY(record->isLoaded());
    QCOMPARE(daysOf(record->tally()), days);
    QCOMPARE(hoursOf(record->tally()), hours);

    const RecordStats stats = RecordStats::of(record->tally(), record->today());
    const QList<qint64> got{stats.today, stats.week, stats.month, stats.total, stats.streak, stats.longestStreak};
    QCOMPARE(got, figures);
}

void TestPracticeRecord::knocksBeforeOpeningAreKept()
{
    {
        // The block ends this record, so its four knocks are in the file before the next one is
        // made on the same path.
        auto record = open();
        for (int i = 0; i < 4; ++i)
            record->addKnock();
    }
    // Knocks before the file is open add to what it holds.
    SqliteRecord record(m_path, m_clock);
    record.addKnock();
    record.addKnock();
    // Before start() nothing has been read, so the tally has only this run's two knocks; after
    // loading it is 4 + 2 = 6.
    QCOMPARE(record.tally().total(), 2);
    record.start();
    QTRY_VERIFY(record.isLoaded());
    QCOMPARE(record.tally().total(), 6);
    // This record lives on while the next one reads, so the knocks must be flushed here and cannot
    // wait for its end.
    record.flush();
    SqliteRecord again(m_path, m_clock);
    again.start();
    QTRY_VERIFY(again.isLoaded());
    QCOMPARE(again.tally().total(), 6);
}

void TestPracticeRecord::clearEmptiesTheFile()
{
    {
        auto record = open();
        record->addKnock();
        record->addKnock();
    }
    {
        // Cleared before what was read has arrived: none of it comes back.
        SqliteRecord record(m_path, m_clock);
        record.start();
        // Called straight after start(), with no event loop run in between. The two stored knocks
        // must not be added when the read is done, so only the knock after the clear counts.
        record.clear();
        record.addKnock();
        QTRY_VERIFY(record.isLoaded());
        QCOMPARE(record.tally().total(), 1);
    }
    // A third record checks the file itself: the old two are gone there too, not just hidden in
    // memory.
    auto record = open();
    QTRY_VERIFY(record->isLoaded());
    QCOMPARE(daysOf(record->tally()), QStringLiteral("2026-12-16=1"));
}

// Each letter a step: k knock at 9:00, l knock at 10:00, n a knock of 念佛 at 9:00, b take back (ok), B take back
// (refused), c clear, f wait until written. What the file holds afterwards, read by a new record.
void TestPracticeRecord::lastKnockTakenBack_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("hours");
    // 念佛's knocks, which are its merit too.
    QTest::addColumn<qint64>("nianfo");
    // The knock taken back is still waiting in memory; in the next row the flush has put it in the
    // file, and it has to be removed there.
    QTest::newRow("waiting to be written") << "kklb"
                                           << "9=2" << qint64(0);
    QTest::newRow("already written") << "kklfb"
                                     << "9=2" << qint64(0);
    // Writes between all steps: the knock at 10:00 is the only one of its hour, and once it is
    // taken back the hour must be gone from the file too.
    QTest::newRow("the one knock of its hour") << "kflfbf"
                                               << "9=1" << qint64(0);
    // Only the very last knock can be taken back. The second attempt is refused, and the first
    // knock stays.
    QTest::newRow("once only") << "kkbB"
                               << "9=1" << qint64(0);
    // A clear also forgets the last knock; otherwise taking it back would subtract from an empty
    // record.
    QTest::newRow("not after a clear") << "kkcB"
                                       << "" << qint64(0);
    QTest::newRow("a knock after a clear") << "kkclfb"
                                           << "" << qint64(0);
    // tally() covers all practices together: one knock of 功德 and one left of 念佛 make "9=2", while
    // 念佛 alone has 1.
    QTest::newRow("念佛's knock, out of its merit too") << "knnb"
                                                        << "9=2" << qint64(1);
    QTest::newRow("念佛's, written") << "knfb"
                                     << "9=1" << qint64(0);
    // The last knock goes, whichever practice it was for. The "9=1" that remains is the one of 念佛.
    QTest::newRow("功德's after 念佛's") << "nkb"
                                         << "9=1" << qint64(1);
}

void TestPracticeRecord::lastKnockTakenBack()
{
    QFETCH(QString, script);
    const QString nianfo = QStringLiteral("nianfo");
    {
        auto record = open();
        // Its merit is kept in the list's row.
        record->setPractices({{Practice::firstId, Practice::firstName}, {nianfo, QStringLiteral("念佛")}});
        for (const QChar step : script) {
            switch (step.toLatin1()) {
            case 'k':
                // Only the time is set; the date stays, so all knocks of a script fall on one day.
                m_clock.at.setTime(QTime(9, 0));
                record->addKnock();
                break;
            case 'l':
                m_clock.at.setTime(QTime(10, 0));
                record->addKnock();
                break;
            case 'n':
                m_clock.at.setTime(QTime(9, 0));
                record->addKnock(nianfo);
                break;
            case 'b':
                QVERIFY(record->takeBackKnock());
                break;
            case 'B':
                QVERIFY(!record->takeBackKnock());
                break;
            case 'c':
                record->clear();
                break;
            case 'f':
                record->flush();
                break;
            default:
                QFAIL("unknown step");
            }
        }
        QTEST(hoursOf(record->tally()), "hours");
        QTEST(record->tallyOf(nianfo).total(), "nianfo");
        // Each knock of 念佛 here adds one merit, so merit and knocks share one expected column, and
        // a take-back that missed either would show.
        QTEST(record->meritOf(nianfo), "nianfo");
        record->flush();
        QCOMPARE(record->health(), StoreHealth::ok);
    }
    auto record = open();
    QTRY_VERIFY(record->isLoaded());
    QTEST(hoursOf(record->tally()), "hours");
    QTEST(record->tallyOf(nianfo).total(), "nianfo");
    QTEST(record->meritOf(nianfo), "nianfo");
    // All that is left must lie on the clock's day; a take-back booked on another day would make
    // the two differ.
    QCOMPARE(record->tally().total(), record->tally().on(m_clock.at.date()));
}

void TestPracticeRecord::unreadableFileIsLeftAsItIs_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: made by sql
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<ErrorKind>("problem");

    // A file this user may not read is one that cannot be saved just now (tst_recordfaults).
    QTest::newRow("not a database") << QByteArray("credit=12\nsound=on\n") << QByteArray() << ErrorKind::damaged;
    // The length 16 takes in the closing NUL, which belongs to SQLite's header string. The 4080
    // bytes after it fill the file to 4096, so it starts like a database and fails only further
    // on.
    QByteArray torn("SQLite format 3", 16);
    torn += QByteArray(4080, '\x5a');
    QTest::newRow("header then garbage") << torn << QByteArray() << ErrorKind::damaged;
    // The user_version is above what the record knows, and that must be told apart from damage,
    // though the table has the familiar name and readable rows.
    QTest::newRow("newer schema") << QByteArray()
                                  << QByteArray("CREATE TABLE knocks (day TEXT, hour INTEGER, count INTEGER, x BLOB);"
                                                "INSERT INTO knocks VALUES ('2026-01-01', 3, 7, NULL);"
                                                "PRAGMA user_version = 9;")
                                  << ErrorKind::newerVersion;
    // A sound SQLite file, but without the record's table. It must be reported as damaged and not
    // get the record's tables added to it.
    QTest::newRow("someone else's database")
        << QByteArray() << QByteArray("CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine');")
        << ErrorKind::damaged;
}

void TestPracticeRecord::unreadableFileIsLeftAsItIs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, sql);
    QFETCH(ErrorKind, problem);
    // No record has run yet, so the directory has to be made here before a file can be put into
    // it.
    QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
    if (sql.isEmpty()) {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    } else {
        QVERIFY(makeDatabase(m_path, sql.constData()));
    }
    const QByteArray before = readAll(m_path);
    // The names are kept as well as the bytes, so that a log or journal left beside the file would
    // be noticed.
    const QStringList filesBefore = QDir(QFileInfo(m_path).absolutePath()).entryList(QDir::Files);

    auto record = open();
    QCOMPARE(record->health(), StoreHealth::cannotRead);
    // In words for people; the console has SQLite's.
    QCOMPARE(record->problem(), problem);
    // Counting goes on, in memory.
    record->addKnock();
    record->addKnock();
    QCOMPARE(record->tally().total(), 2);
    // Neither this flush nor the end of the record may write to a file that could not be read.
    record->flush();
    record.reset();
    QCOMPARE(readAll(m_path), before);
    QCOMPARE(QDir(QFileInfo(m_path).absolutePath()).entryList(QDir::Files), filesBefore);
    QCOMPARE(m_lines.filter(QStringLiteral("practice record: cannot read")).size(), 1);

    // Only on request: the file goes aside whole and a new record starts with this run's knocks.
    record = open();
    // This knock comes before the file is set aside and must reach the new one. The two of the
    // earlier run were only in memory and ended with it, so the final total is 1, not 3.
    record->addKnock();
    record->setAsideAndStartNew();
    QTRY_COMPARE(record->health(), StoreHealth::ok);
    record->flush();
    // The name ends in a part that varies, hence the pattern. There must be one such file, with
    // the very bytes of the old one.
    const QStringList aside = QDir(QFileInfo(m_path).absolutePath())
                                  .entryList({QStringLiteral("practice-record.sqlite.unreadable-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readAll(QFileInfo(m_path).absolutePath() + u'/' + aside.first()), before);
    record.reset();
    record = open();
    QTRY_VERIFY(record->isLoaded());
    QCOMPARE(record->health(), StoreHealth::ok);
    QCOMPARE(record->tally().total(), 1);
}

void TestPracticeRecord::unwritableKnocksWaitInMemory_data()
{
    QTest::addColumn<bool>("diskFull"); // else no data directory can be made
    QTest::newRow("a file where the data directory belongs") << false;
    QTest::newRow("disk full after the first knock") << true;
}

// Where nothing can be written, knocks wait in memory, and go to the file once it can be written.
void TestPracticeRecord::unwritableKnocksWaitInMemory()
{
    QFETCH(bool, diskFull);
    const QString dataDir = QFileInfo(m_path).absolutePath();
    rlimit unlimited{};
    // The limits are read first, as they hold for the whole process and have to be put back later
    // in the test.
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &unlimited) == 0);
    std::unique_ptr<SqliteRecord> record;
    int knocks = 0;
    if (diskFull) {
        record = open();
        record->addKnock();
        record->flush();
        ++knocks;
        // No file of this process may grow any more: the log's next page fails as on a full disk.
        ::signal(SIGXFSZ, SIG_IGN);
        // The soft limit is the present size of the write-ahead log, so the next append fails. The
        // hard limit stays as it was, since an ordinary process may raise the soft one again only
        // up to it. With SIGXFSZ ignored, the write returns an error instead of ending the
        // process.
        const rlimit full{rlim_t(QFileInfo(m_path + QStringLiteral("-wal")).size()), unlimited.rlim_max};
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &full) == 0);
        record->addKnock();
        ++knocks;
        QTRY_COMPARE(record->health(), StoreHealth::cannotWrite);
    } else {
        // A plain file with the directory's name keeps the directory from being made, and so the
        // database as well.
        QFile blocker(dataDir);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        record = open();
        QCOMPARE(record->health(), StoreHealth::cannotWrite);
    }
    // Watched only from here on, when the health is already cannotWrite: retries that fail again
    // are no change and must send no signal.
    QSignalSpy status(record.get(), &PracticeRecord::healthChanged);
    for (int i = 0; i < 5; ++i, ++knocks)
        record->addKnock();
    QTest::qWait(1500); // through a retry or two
    QCOMPARE(record->tally().total(), knocks);
    QCOMPARE(m_lines.filter(QStringLiteral("practice record: cannot save")).size(), 1);
    QCOMPARE(status.size(), 0);

    if (diskFull)
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &unlimited) == 0);
    else
        QVERIFY(QFile::remove(dataDir));
    // Nothing is called on the record here: its own retry has to find that writing works again.
    QTRY_COMPARE_WITH_TIMEOUT(record->health(), StoreHealth::ok, 5000);
    record->addKnock();
    ++knocks;
    record->flush();
    QCOMPARE(m_lines.filter(QStringLiteral("practice record: saving")).size(), 1);
    record.reset();
    record = open();
    QTRY_VERIFY(record->isLoaded());
    // The total includes the knocks that waited: 1 + 1 + 5 + 1 = 8 with the full disk, 5 + 1 = 6
    // with the blocked directory.
    QCOMPARE(record->tally().total(), knocks);
}

// What shows today (the knock screen's "今日 n / goal") turns at midnight without a knock.
void TestPracticeRecord::turnsToTheNewDayAtMidnight()
{
    // 200 ms before midnight, so the turn of the day falls well within the five seconds that
    // wait() allows.
    m_clock.at = QDateTime::fromString(QStringLiteral("2026-12-16T23:59:59.800+08:00"), Qt::ISODateWithMs);
    auto record = open();
    QTRY_VERIFY(record->isLoaded());
    record->addKnock();
    // Made after the knock, so the signal for that knock is not counted and the one expected below
    // is for the new day.
    QSignalSpy changed(record.get(), &PracticeRecord::changed);
    // The clock does not run by itself; it must already show the new day when the record looks at
    // it again.
    m_clock.at = QDateTime::fromString(QStringLiteral("2026-12-17T00:00:00.100+08:00"), Qt::ISODateWithMs);
    QVERIFY(changed.wait());
    QCOMPARE(record->today(), QDate(2026, 12, 17));
    QCOMPARE(record->tally().on(record->today()), 0);
    QCOMPARE(changed.count(), 1);
}

// No window is needed, but the waits and signals above need an event loop, which this main
// provides through QCoreApplication.
QTEST_GUILESS_MAIN(TestPracticeRecord)
#include "tst_practicerecord.moc"
