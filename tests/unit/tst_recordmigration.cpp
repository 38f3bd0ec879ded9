/*
 * Writes SQLite files of given schema versions, opens them through SqliteRecord and compares the
 * tally in memory, the rows in the file afterwards and the copy left in the backup folder;
 * importing days is checked in the same way. init() gives a test its own directory and sends
 * console lines to m_lines, and open() starts a record on m_path and waits until opening has
 * succeeded or been refused. Tests that expect the file's contents then wait for isLoaded() as
 * well. Record objects live in inner scopes or are reset where the file has to be closed before it
 * is queried or opened again.
 */
#include "consolecapture.h"
#include "fakes.h"
#include "recordbackup.h"
#include "recordfixtures.h"
#include "sqliterecord.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace klb;
using namespace klb::test;

namespace {

// The first schema, as the first release made it.
constexpr const char* schema1 =
    "CREATE TABLE knocks (day TEXT NOT NULL, hour INTEGER NOT NULL CHECK (hour BETWEEN 0 AND 23),"
    " count INTEGER NOT NULL, PRIMARY KEY (day, hour)) WITHOUT ROWID;";

// What the second schema added.
constexpr const char* schema2Days =
    "CREATE TABLE days (day TEXT NOT NULL PRIMARY KEY, count INTEGER NOT NULL) WITHOUT ROWID;";

// Ten years of every hour in that schema.
QByteArray tenYears(int version)
{
    // Version 1 gets the knocks table alone, version 2 the days table as well, and from version 3
    // on schema3Tables() replaces both.
    const QByteArray tables = version >= 3 ? schema3Tables() : QByteArray(schema1) + (version >= 2 ? schema2Days : "");
    // From version 3 on a row of knocks starts with its practice, so the id is passed along; older
    // tables have no such column and get an empty string.
    return tables + tenYearsOfKnocks(version >= 3 ? "gongde" : "") +
           "PRAGMA user_version = " + QByteArray::number(version) + ";";
}

// Works out in C++ the sum that tenYearsOfKnocks() should put in the file, so the two must follow
// the same formula. Day n, hour x counts 1 + (n + x) % 7: day 0 gives 24 + 66 = 90, its remainders
// running three times through 0 to 6 (63) and then 0, 1, 2.
qint64 tenYearsTotal()
{
    qint64 total = 0;
    // Both ends are included, so this is 3653 days, the number the ten-year rows expect in their
    // days column.
    for (int n = 0; n <= 3652; ++n) {
        for (int x = 0; x < 24; ++x)
            total += 1 + (n + x) % 7;
    }
    return total;
}

} // namespace

class TestRecordMigration final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test runs this first and then everyEarlierVersion() once for each row it adds, with
    // init() and cleanup() around each run.
    void everyEarlierVersion_data();
    void everyEarlierVersion();
    void newerVersionIsLeftAsItIs();
    void migrationThatCannotKeepTheOldFileChangesNothing();
    void eachUpgradeKeepsItsOwnCopy();
    void daysWithoutAnHour();
    void importKeepsTheLargerCount();
    void notReadYetRefusesAnImport();

private:
    std::unique_ptr<SqliteRecord> open();

    // Optional so that each test can make its own directory and drop it again; resetting it
    // deletes the directory with all that is in it.
    std::optional<QTemporaryDir> m_dir;
    QString m_path;
    FakeClock m_clock;
    // The capture is given a pointer to this list, so the list is declared before it and outlives
    // it.
    QStringList m_lines;
    ConsoleCapture m_capture;
};

void TestRecordMigration::init()
{
    m_dir.emplace();
    // The fixtures are written straight into data/ before any record object exists, so the folder
    // has to be there already.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("data"))));
    m_path = m_dir->filePath(QStringLiteral("data/practice-record.sqlite"));
    // The default clock stands in hour 9 of 2026-12-16; importKeepsTheLargerCount() counts on
    // both.
    m_clock = {};
    m_capture.into(&m_lines);
}

void TestRecordMigration::cleanup()
{
    m_capture.release();
    m_dir.reset();
}

// Returns a record whose opening is settled, not necessarily one that was read: hasOpened() also
// turns true when the file is refused, which newerVersionIsLeftAsItIs() relies on. The record
// refers to m_clock and must not outlive it.
std::unique_ptr<SqliteRecord> TestRecordMigration::open()
{
    auto record = std::make_unique<SqliteRecord>(m_path, m_clock);
    record->start();
    // The limit is generous because the ten-year files are upgraded in this wait. Running out of
    // time only warns; the checks in the calling test then fail.
    if (!QTest::qWaitFor([&] { return record->hasOpened(); }, 30000))
        qWarning("the record never opened");
    return record;
}

void TestRecordMigration::everyEarlierVersion_data()
{
    QTest::addColumn<QByteArray>("sql"); // empty: a file of no bytes
    QTest::addColumn<int>("version");    // of the fixture; 0 makes a new record
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("days");
    // Knocks in hour 9 summed over all days; days without hours add nothing to it.
    QTest::addColumn<qint64>("hour9");

    QTest::newRow("no bytes yet (made, never written)") << QByteArray() << 0 << qint64(0) << 0 << qint64(0);
    QTest::newRow("version 0: an empty database")
        << QByteArray("PRAGMA user_version = 0;") << 0 << qint64(0) << 0 << qint64(0);
    // 3 + 1 + 2 = 6 knocks on two days, of which 3 + 2 = 5 fall in hour 9; the knock in hour 23
    // shows that hours are kept apart.
    QTest::newRow("version 1: a few knocks")
        << QByteArray(schema1) +
               "INSERT INTO knocks VALUES ('2026-12-15', 9, 3), ('2026-12-15', 23, 1), ('2026-12-16', 9, 2);"
               "PRAGMA user_version = 1;"
        << 1 << qint64(6) << 2 << qint64(5);
    QTest::newRow("version 1: empty") << QByteArray(schema1) + "PRAGMA user_version = 1;" << 1 << qint64(0) << 0
                                      << qint64(0);
    // The formula of tenYearsTotal() with x fixed at 9: day 0 adds 1 + 9 % 7 = 3.
    qint64 hour9 = 0;
    for (int n = 0; n <= 3652; ++n)
        hour9 += 1 + (n + 9) % 7;
    QTest::newRow("version 1: ten years") << tenYears(1) << 1 << tenYearsTotal() << 3653 << hour9;
    // The 7 knocks of 2020-02-29 count towards the total (3 + 2 + 7 = 12) and make a third day,
    // but leave hour 9 at 5.
    QTest::newRow("version 2: a few knocks, a day without hours")
        << QByteArray(schema1) + schema2Days +
               "INSERT INTO knocks VALUES ('2026-12-15', 9, 3), ('2026-12-16', 9, 2);"
               "INSERT INTO days VALUES ('2020-02-29', 7);"
               "PRAGMA user_version = 2;"
        << 2 << qint64(12) << 3 << qint64(5);
    QTest::newRow("version 2: ten years") << tenYears(2) << 2 << tenYearsTotal() << 3653 << hour9;
    QTest::newRow("version 3: a few knocks")
        << schema3Tables() + "INSERT INTO knocks VALUES ('gongde', '2026-12-15', 9, 3), ('gongde', '2026-12-16', 9, 2);"
                             "PRAGMA user_version = 3;"
        << 3 << qint64(5) << 2 << qint64(5);
    QTest::newRow("version 3: empty") << schema3Tables() + "PRAGMA user_version = 3;" << 3 << qint64(0) << 0
                                      << qint64(0);
    QTest::newRow("version 3: ten years") << tenYears(3) << 3 << tenYearsTotal() << 3653 << hour9;
}

// Each is read whole, upgraded in one step to the latest schema, the old file kept in backups/; the
// sittings an earlier build kept beside it come into the upgraded record once, their file left alone.
void TestRecordMigration::everyEarlierVersion()
{
    QFETCH(QByteArray, sql);
    QFETCH(int, version);
    QFETCH(qint64, total);
    QFETCH(int, days);
    QFETCH(qint64, hour9);
    if (sql.isEmpty())
        QVERIFY(QFile(m_path).open(QIODevice::WriteOnly));
    else
        QVERIFY(makeDatabaseFile(m_path, sql));
    // Put there for the version 0 rows too, where the test shows that it is ignored.
    const QString earlier = m_dir->filePath(QStringLiteral("data/sittings.json"));
    QVERIFY(putFile(earlier, earlierSittingsFile()));
    // A record made new has none of them: the file beside it is not its own.
    const qsizetype sittings = version >= 1 ? 2 : 0;
    {
        // The scope closes the record before the file is queried and before it is opened a second
        // time.
        auto record = open();
        QTRY_VERIFY(record->isLoaded());
        QCOMPARE(record->health(), StoreHealth::ok);
        QCOMPARE(record->tally().total(), total);
        QCOMPARE(int(record->tally().days.size()), days);
        QCOMPARE(record->tally().hours[9], hour9);
        // Every row so far is 功德's, and 功德 the one practice.
        QCOMPARE(record->tallyOf(Practice::firstId).total(), total);
        QCOMPARE(record->practices().size(), size_t(1));
        QCOMPARE(record->practices()[0].id, Practice::firstId);
        QCOMPARE(record->practices()[0].name, Practice::firstName);
        QCOMPARE(record->sittingsRead().size(), sittings);
        if (sittings > 0) {
            QCOMPARE(record->sittingsRead().first().knocks, 108);
            QCOMPARE(record->sittingsRead().first().start,
                     QDateTime(QDate(2026, 12, 16), QTime(6, 30), Qt::OffsetFromUTC, 8 * 3600));
            QCOMPARE(record->sittingsRead().last().length, std::chrono::seconds(60));
        }
        // Shows that the upgraded file also takes new knocks; the sums below expect this one more.
        record->addKnock();
        record->flush();
    }
    QCOMPARE(queryFile(m_path, "PRAGMA user_version"), 4);
    QCOMPARE(queryFile(m_path, "SELECT count(*) FROM sittings"), sittings);
    QCOMPARE(fileBytes(earlier), earlierSittingsFile());
    // Knocks without an hour: only the second schema's small fixture has any.
    const qint64 dayless = version == 2 && total == 12 ? 7 : 0;
    QCOMPARE(queryFile(m_path, "SELECT coalesce(sum(count), 0) FROM days"), dayless);
    // For the small version 2 fixture this is 12 - 7 + 1 = 6: the hourly 3 and 2, and the knock
    // added above.
    QCOMPARE(queryFile(m_path, "SELECT sum(count) FROM knocks"), total - dayless + 1);
    QCOMPARE(queryFile(m_path, "SELECT count(*) FROM knocks WHERE practice <> 'gongde'"), 0);
    QCOMPARE(queryFile(m_path, "SELECT count(*) FROM days WHERE practice <> 'gongde'"), 0);
    QCOMPARE(queryFile(m_path, "SELECT count(*) FROM practices WHERE id = 'gongde' AND merit IS NULL"), 1);
    QCOMPARE(queryFile(m_path, "SELECT count(*) FROM practices"), 1);
    const QString kept =
        RecordBackup::directoryOf(m_path) + QStringLiteral("/practice-record-schema-%1.sqlite").arg(version);
    if (version >= 1) {
        // The copy still carries its old version number, so it was taken before the upgrade
        // changed anything.
        QCOMPARE(queryFile(kept, "PRAGMA user_version"), version);
        // A sum over no rows is NULL in SQL, which the empty fixtures would give; coalesce turns
        // it into 0.
        QCOMPARE(queryFile(kept, "SELECT coalesce(sum(count), 0) FROM knocks"), total - dayless);
        QCOMPARE(queryFile(kept, "SELECT count(*) FROM sqlite_master WHERE name = 'days'"), version >= 2 ? 1 : 0);
        QCOMPARE(queryFile(kept, "SELECT count(*) FROM sqlite_master WHERE name = 'sittings'"), 0);
        // One file even when version 1 passes over several schemas: no copy is made of the
        // versions between. Daily backups are not switched on in this test, so none of those adds
        // to the number.
        QCOMPARE(QDir(RecordBackup::directoryOf(m_path)).entryList(QDir::Files).size(), 1);
    } else {
        // Nothing to keep of a record that held nothing.
        QVERIFY(!QFileInfo::exists(kept));
    }
    // Read again, as the new version: the earlier sittings are not read a second time.
    auto record = open();
    QTRY_VERIFY(record->isLoaded());
    QCOMPARE(record->tally().total(), total + 1);
    QCOMPARE(record->sittingsRead().size(), sittings);
    // Neither the upgrade nor the second opening may print a line.
    QCOMPARE(m_lines, QStringList{});
}

void TestRecordMigration::newerVersionIsLeftAsItIs()
{
    // One above the latest version, 4, with a table that no known schema has.
    QVERIFY(makeDatabaseFile(m_path, QByteArray(schema1) + "CREATE TABLE later (x);"
                                                           "INSERT INTO knocks VALUES ('2026-12-15', 9, 3);"
                                                           "PRAGMA user_version = 5;"));
    const QByteArray before = fileBytes(m_path);
    {
        auto record = open();
        QCOMPARE(record->health(), StoreHealth::cannotRead);
        QCOMPARE(record->problem(), ErrorKind::newerVersion);
        record->addKnock();
        record->flush();
        // Only the knock just added, held in memory; the 3 in the file are not counted, since it
        // was not read.
        QCOMPARE(record->tally().total(), 1);
    }
    QCOMPARE(fileBytes(m_path), before);
    // A write-ahead log would show that the file had been opened for writing in spite of its
    // version.
    QVERIFY(!QFileInfo::exists(m_path + QStringLiteral("-wal")));
    QVERIFY(!QFileInfo::exists(RecordBackup::directoryOf(m_path)));
    // Said once, knocks or not.
    QCOMPARE(m_lines.filter(QStringLiteral("newer version")).size(), 1);
}

void TestRecordMigration::migrationThatCannotKeepTheOldFileChangesNothing()
{
    QVERIFY(makeDatabaseFile(m_path, QByteArray(schema1) + "INSERT INTO knocks VALUES ('2026-12-15', 9, 3);"
                                                           "PRAGMA user_version = 1;"));
    // A file where the folder of the kept copy should be.
    QFile blocker(RecordBackup::directoryOf(m_path));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        auto record = open();
        // The file itself is sound, so the state is cannotWrite and not cannotRead: the upgrade
        // waits for its copy and does not go ahead without one.
        QCOMPARE(record->health(), StoreHealth::cannotWrite);
        record->addKnock();
        QCOMPARE(record->tally().total(), 1);
    }
    QCOMPARE(queryFile(m_path, "PRAGMA user_version"), 1);
    QCOMPARE(queryFile(m_path, "SELECT sum(count) FROM knocks"), 3);
    // Once it can, the next start upgrades it.
    QVERIFY(QFile::remove(RecordBackup::directoryOf(m_path)));
    auto record = open();
    QTRY_VERIFY(record->isLoaded());
    QCOMPARE(record->health(), StoreHealth::ok);
    // 3 and not 4: the knock of the blocked run was only in memory and went with that record
    // object.
    QCOMPARE(record->tally().total(), 3);
    QCOMPARE(queryFile(m_path, "PRAGMA user_version", true), 4);
}

// A restored old backup upgrades again: each older file is kept beside the earlier ones, never over them.
void TestRecordMigration::eachUpgradeKeepsItsOwnCopy()
{
    const QString directory = RecordBackup::directoryOf(m_path);
    const QStringList kept{directory + QStringLiteral("/practice-record-schema-1.sqlite"),
                           directory + QStringLiteral("/practice-record-schema-1-2.sqlite"),
                           directory + QStringLiteral("/practice-record-schema-1-3.sqlite")};
    for (int run = 0; run < 3; ++run) {
        // The log and index go with the file, or SQLite could take a log left by the last run for
        // part of the database put in its place.
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(m_path + suffix);
        // The count differs by run (3, 4, 5), so each kept copy can be told from the others.
        QVERIFY(makeDatabaseFile(m_path, QByteArray(schema1) + "INSERT INTO knocks VALUES ('2026-12-15', 9, " +
                                             QByteArray::number(run + 3) + "); PRAGMA user_version = 1;"));
        auto record = open();
        QTRY_VERIFY(record->isLoaded());
        QCOMPARE(record->tally().total(), run + 3);
        record.reset();
        QCOMPARE(queryFile(m_path, "PRAGMA user_version"), 4);
        // Goes through the earlier copies again after each upgrade: in the last run the three must
        // still hold 3, 4 and 5.
        for (int k = 0; k <= run; ++k)
            QCOMPARE(queryFile(kept[k], "SELECT sum(count) FROM knocks"), k + 3);
    }
    QCOMPARE(QDir(directory).entryList(QDir::Files).size(), 3);
}

// Imported days have no hour: every day figure counts them, the 24 hours do not.
void TestRecordMigration::daysWithoutAnHour()
{
    QVERIFY(makeDatabaseFile(
        m_path, QByteArray(schema1) +
                    "CREATE TABLE days (day TEXT NOT NULL PRIMARY KEY, count INTEGER NOT NULL) WITHOUT ROWID;"
                    "INSERT INTO knocks VALUES ('2026-12-15', 9, 3);"
                    "INSERT INTO days VALUES ('2026-12-15', 10), ('2020-02-29', 7);"
                    "PRAGMA user_version = 2;"));
    auto record = open();
    QTRY_VERIFY(record->isLoaded());
    // The same day stands in both tables and its counts are added: 3 with an hour and 10 without.
    QCOMPARE(record->tally().on(QDate(2026, 12, 15)), 13);
    QCOMPARE(record->tally().on(QDate(2020, 2, 29)), 7);
    QCOMPARE(record->tally().total(), 20);
    qint64 hours = 0;
    for (const qint64 h : record->tally().hours)
        hours += h;
    QCOMPARE(hours, 3);
    // Clearing empties both.
    record->clear();
    // Clearing reaches the file through the writer, so it is waited for before the file is read.
    record->flush();
    QCOMPARE(queryFile(m_path, "SELECT count(*) FROM days", true), 0);
    QCOMPARE(queryFile(m_path, "SELECT count(*) FROM knocks", true), 0);
}

void TestRecordMigration::importKeepsTheLargerCount()
{
    const std::map<QDate, qint64> file{{QDate(2026, 12, 15), 10}, {QDate(2026, 12, 16), 1}, {QDate(2001, 1, 1), 4}};
    {
        auto record = open();
        QTRY_VERIFY(record->isLoaded());
        for (int i = 0; i < 3; ++i)
            record->addKnock();
        // Only what a day lacks is added: 10 for the 15th, nothing for the 16th, where 3 knocks
        // already exceed the file's 1, and 4 for 2001, which makes 14.
        QCOMPARE(record->importDays(file), 14);
        // The same file again adds nothing.
        QCOMPARE(record->importDays(file), 0);
        record->flush();
    }
    QCOMPARE(queryFile(m_path, "SELECT sum(count) FROM days"), 14);
    auto record = open();
    QTRY_VERIFY(record->isLoaded());
    // After a restart the imported days come from the file, and they must still be recognised as
    // counted.
    QCOMPARE(record->importDays(file), 0);
    QCOMPARE(record->tally().on(QDate(2026, 12, 15)), 10);
    QCOMPARE(record->tally().on(QDate(2026, 12, 16)), 3);
    // 10 + 3 + 4; adding the file's counts without comparing would give 18.
    QCOMPARE(record->tally().total(), 17);
    QCOMPARE(record->tally().hours[9], 3);
}

void TestRecordMigration::notReadYetRefusesAnImport()
{
    SqliteRecord record(m_path, m_clock);
    // The record was never started, so there are no counts to compare with. The answer is -1,
    // distinct from the 0 that means nothing new.
    QCOMPARE(record.importDays({{QDate(2026, 12, 15), 10}}), -1);
    QCOMPARE(record.tally().total(), 0);
}

// Runs the tests under a QCoreApplication, whose event loop the waits need, without a display.
QTEST_GUILESS_MAIN(TestRecordMigration)
#include "tst_recordmigration.moc"
