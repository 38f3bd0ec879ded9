#include "console.h"
#include "fakes.h"
#include "preferencefile.h"
#include "preferencestore.h"
#include "recordbackup.h"
#include "recordbackupshelf.h"
#include "recordfixtures.h"
#include "sqliterecord.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace klb;
using namespace klb::test;

namespace {

constexpr const char* knocksInFile = "SELECT coalesce(sum(count), 0) FROM (SELECT count FROM knocks"
                                     " UNION ALL SELECT count FROM days)";

// Seven knocks in two hours and three without an hour: ten in all.
const QByteArray backupSql = "CREATE TABLE knocks (day TEXT NOT NULL, hour INTEGER NOT NULL, count INTEGER NOT NULL,"
                             " PRIMARY KEY (day, hour)) WITHOUT ROWID;"
                             "CREATE TABLE days (day TEXT NOT NULL PRIMARY KEY, count INTEGER NOT NULL) WITHOUT ROWID;"
                             "INSERT INTO knocks VALUES ('2026-12-09', 7, 4), ('2026-12-10', 8, 3);"
                             "INSERT INTO days VALUES ('2026-11-01', 3);"
                             "PRAGMA user_version = 2;";

const QDate good(2026, 12, 10);

qint64 creditInFile(const QString& path)
{
    return QJsonDocument::fromJson(fileBytes(path)).object().value(QStringLiteral("koulingban.credit")).toInteger(-1);
}

} // namespace

class TestRecordRestore final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void backupsAreListedNewestFirst();
    void restoreKeepsTheRecordAsideAndTheBackup_data();
    void restoreKeepsTheRecordAsideAndTheBackup();
    void anUnreadableBackupChangesNothing_data();
    void anUnreadableBackupChangesNothing();
    void anUnreadableRecordIsRestoredWithThisRunsKnocks();

private:
    std::unique_ptr<SqliteRecord> openWith(int knocks);
    QString backups() const { return m_place.backups(); }
    QStringList setAside() const;

    PreferenceSlot m_preferences;
    RecordPlace m_place;
    FakeClock m_clock;
};

void TestRecordRestore::init()
{
    m_place.make();
    QVERIFY(QDir().mkpath(backups()));
    QVERIFY(putFile(m_place.preferences, R"({"koulingban.credit": 25, "koulingban.sound": false})"));
    m_preferences.reopen(PreferenceFile::backend(m_place.preferences));
    QVERIFY(makeDatabaseFile(RecordBackup::recordFile(backups(), good), backupSql));
    QVERIFY(putFile(RecordBackup::preferenceFile(backups(), good),
                    R"({"koulingban.credit": 99, "koulingban.sound": true})"));
}

void TestRecordRestore::cleanup()
{
    m_preferences.reopen(PreferenceFile::backend(m_place.dir->filePath(QStringLiteral("elsewhere.json"))));
    m_place.remove();
}

std::unique_ptr<SqliteRecord> TestRecordRestore::openWith(int knocks)
{
    auto record = std::make_unique<SqliteRecord>(m_place.path, m_clock);
    record->keepDailyBackups(m_place.preferences);
    record->start();
    for (int i = 0; i < knocks; ++i)
        record->addKnock();
    record->flush();
    // Null when it is never read nor found unreadable.
    if (!QTest::qWaitFor(
            [&] { return record->hasOpened() && (record->isLoaded() || record->health() != StoreHealth::ok); }))
        return nullptr;
    return record;
}

QStringList TestRecordRestore::setAside() const
{
    QStringList out;
    for (const QString& name :
         QDir(m_place.data).entryList({QStringLiteral("practice-record.sqlite.unreadable-*")}, QDir::Files)) {
        if (!name.endsWith(QStringLiteral("-wal")) && !name.endsWith(QStringLiteral("-shm")))
            out << m_place.data + u'/' + name;
    }
    return out;
}

void TestRecordRestore::backupsAreListedNewestFirst()
{
    QVERIFY(putFile(RecordBackup::recordFile(backups(), good.addDays(-1)), "not a database at all"));
    QVERIFY(putFile(RecordBackup::preferenceFile(backups(), good.addDays(-2)), R"({"koulingban.credit": 1})"));
    auto record = openWith(0);
    QVERIFY(record);
    RecordBackupShelf shelf(*record, m_preferences);
    QSignalSpy listed(&shelf, &BackupShelf::listed);
    shelf.list();
    QVERIFY(listed.wait());
    const auto list = listed.last().at(0).value<QList<BackupShelf::Backup>>();
    // Today's, made at start, then the three put here.
    QCOMPARE(list.size(), 4);
    QCOMPARE(list[0].day, m_clock.at.date());
    QCOMPARE(list[0].total, 0);
    QCOMPARE(list[1].day, good);
    QCOMPARE(list[1].total, 10);
    QVERIFY(list[1].hasMerit);
    QCOMPARE(list[2].day, good.addDays(-1));
    QCOMPARE(list[2].total, -1);
    QVERIFY(!list[2].hasMerit);
    // The merit alone: no record to restore.
    QCOMPARE(list[3].day, good.addDays(-2));
    QCOMPARE(list[3].total, -1);
}

void TestRecordRestore::restoreKeepsTheRecordAsideAndTheBackup_data()
{
    QTest::addColumn<bool>("withMerit");
    QTest::newRow("the record alone") << false;
    QTest::newRow("with the merit") << true;
}

void TestRecordRestore::restoreKeepsTheRecordAsideAndTheBackup()
{
    QFETCH(bool, withMerit);
    const QString backup = RecordBackup::recordFile(backups(), good);
    const QByteArray backupBytes = fileBytes(backup);
    auto record = openWith(25);
    QVERIFY(record);
    QCOMPARE(record->tally().total(), 25);
    RecordBackupShelf shelf(*record, m_preferences);
    QSignalSpy restored(&shelf, &BackupShelf::restored);
    shelf.restore(good, withMerit);
    // While the record's restore is under way: in the new record. (With the merit, the record's
    // restore starts once the merit's backup is read.)
    const int since = withMerit ? 0 : 1;
    if (since)
        record->addKnock();
    QVERIFY(restored.wait());
    QCOMPARE(restored.last().at(2).value<ErrorKind>(), ErrorKind::none);
    QCOMPARE(restored.last().at(0).toDate(), good);

    // The backup's sums, and the knock since.
    QCOMPARE(record->tally().total(), 10 + since);
    QCOMPARE(record->tally().on(QDate(2026, 12, 9)), 4);
    QCOMPARE(record->tally().on(QDate(2026, 11, 1)), 3);
    QCOMPARE(record->health(), StoreHealth::ok);
    record->flush();
    QCOMPARE(queryFile(m_place.path, knocksInFile, true), 10 + since);
    QCOMPARE(fileMode(m_place.path), 0600);
    // The old record, whole, under its new name.
    const QStringList aside = setAside();
    QCOMPARE(aside.size(), 1);
    QCOMPARE(queryFile(aside[0], knocksInFile, true), 25);
    // The backup is copied, never moved or changed.
    QCOMPARE(fileBytes(backup), backupBytes);

    // The merit only when asked; the sound switch stays as it is.
    m_preferences.store().flush();
    QCOMPARE(creditInFile(m_place.preferences), withMerit ? 99 : 25);
    QCOMPARE(m_preferences.store().value(QStringLiteral("sound"))->toBool(), false);

    // Knocks go on into the restored record.
    record->addKnock();
    record->flush();
    QCOMPARE(queryFile(m_place.path, knocksInFile, true), 11 + since);
}

void TestRecordRestore::anUnreadableBackupChangesNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("withMerit");
    const QByteArray whole = fileBytes(RecordBackup::recordFile(backups(), good));
    QTest::newRow("not SQLite") << QByteArray("date,knocks\n2026-12-01,5\n") << false;
    QTest::newRow("cut off") << whole.left(whole.size() / 2) << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("a good record, its merit unreadable") << whole << true;
}

void TestRecordRestore::anUnreadableBackupChangesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, withMerit);
    const QDate day = good.addDays(-3);
    QVERIFY(putFile(RecordBackup::recordFile(backups(), day), content));
    QVERIFY(putFile(RecordBackup::preferenceFile(backups(), day), "{ not json"));
    auto record = openWith(25);
    QVERIFY(record);
    RecordBackupShelf shelf(*record, m_preferences);
    QSignalSpy restored(&shelf, &BackupShelf::restored);
    shelf.restore(day, withMerit);
    QVERIFY(restored.wait());
    // A backup that cannot be read is damaged, the merit's as the record's.
    QCOMPARE(restored.last().at(2).value<ErrorKind>(), ErrorKind::damaged);
    QCOMPARE(record->tally().total(), 25);
    QCOMPARE(record->health(), StoreHealth::ok);
    QCOMPARE(setAside(), QStringList());
    record->addKnock();
    record->flush();
    QCOMPARE(queryFile(m_place.path, knocksInFile, true), 26);
    m_preferences.store().flush();
    QCOMPARE(creditInFile(m_place.preferences), 25);
}

void TestRecordRestore::anUnreadableRecordIsRestoredWithThisRunsKnocks()
{
    QVERIFY(putFile(m_place.path, "this is not a practice record"));
    auto record = openWith(3);
    QVERIFY(record);
    QCOMPARE(record->health(), StoreHealth::cannotRead);
    RecordBackupShelf shelf(*record, m_preferences);
    QSignalSpy restored(&shelf, &BackupShelf::restored);
    shelf.restore(good, false);
    QVERIFY(restored.wait());
    QCOMPARE(restored.last().at(2).value<ErrorKind>(), ErrorKind::none);
    QTRY_COMPARE(record->health(), StoreHealth::ok);
    QCOMPARE(record->tally().total(), 13);
    record->flush();
    QCOMPARE(queryFile(m_place.path, knocksInFile, true), 13);
    const QStringList aside = setAside();
    QCOMPARE(aside.size(), 1);
    QCOMPARE(fileBytes(aside[0]), QByteArray("this is not a practice record"));
}

QTEST_GUILESS_MAIN(TestRecordRestore)
#include "tst_recordrestore.moc"
