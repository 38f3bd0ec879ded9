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
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace klb;
using namespace klb::test;

namespace {

// UNION ALL, since a plain UNION drops equal rows: the backup's counts 4, 3 and 3 would shrink to
// 4 and 3 and give 7 instead of 10. The coalesce turns the NULL sum of two empty tables into 0.
constexpr const char* knocksInFile = "SELECT coalesce(sum(count), 0) FROM (SELECT count FROM knocks"
                                     " UNION ALL SELECT count FROM days)";

// Seven knocks in two hours and three without an hour: ten in all.
const QByteArray backupSql = "CREATE TABLE knocks (day TEXT NOT NULL, hour INTEGER NOT NULL, count INTEGER NOT NULL,"
                             " PRIMARY KEY (day, hour)) WITHOUT ROWID;"
                             "CREATE TABLE days (day TEXT NOT NULL PRIMARY KEY, count INTEGER NOT NULL) WITHOUT ROWID;"
                             "INSERT INTO knocks VALUES ('2026-12-09', 7, 4), ('2026-12-10', 8, 3);"
                             "INSERT INTO days VALUES ('2026-11-01', 3);"
                             "PRAGMA user_version = 2;";

// Must differ from the clock's day, because a backup for that day is made when the record starts.
// The tests also use the three days before this one.
const QDate good(2026, 12, 10);

// Gives -1 when the file is not JSON or has no such number, which no expected credit equals.
qint64 creditInFile(const QString& path)
{
    return QJsonDocument::fromJson(fileBytes(path)).object().value(QStringLiteral("koulingban.credit")).toInteger(-1);
}

using Kind = BackupShelf::Backup::Kind;

// A FIFO a test made; at the end a writer comes and goes, so that a reader stuck in its open gets free.
struct Fifos {
    QStringList paths;
    bool make(const QString& path)
    {
        paths << path;
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    }
    ~Fifos()
    {
        for (const QString& path : std::as_const(paths)) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    }
};

} // namespace

class TestRecordRestore final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void backupsAreListedNewestFirst();
    void manyBackupsComeAPageAtATime();
    void restoreKeepsTheRecordAsideAndTheBackup_data();
    void restoreKeepsTheRecordAsideAndTheBackup();
    void anUnreadableBackupChangesNothing_data();
    void anUnreadableBackupChangesNothing();
    void aFifoNeverHoldsUpTheShelf();
    void anUnreadableRecordIsRestoredWithThisRunsKnocks();
    void aKillAtTheRenameLeavesAWholeRecord();
    void whatAnInterruptedRestoreLeftIsOffered();

private:
    std::unique_ptr<SqliteRecord> openWith(int knocks);
    QString backups() const { return m_place.backups(); }
    QStringList setAside() const;
    QString aside(const QString& name) const { return m_place.data + u'/' + name; }
    static BackupShelf::Backup daily(const QString& directory, QDate day);
    static QList<BackupShelf::Backup> listed(RecordBackupShelf& shelf, int from, bool* more = nullptr);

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

// The knocks are added right after start(), without waiting for the stored record to be read, so
// they also test that early knocks are kept. The wait ends when the record is loaded or its health
// is bad; an unreadable record is therefore returned too, and callers check only for null.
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

BackupShelf::Backup TestRecordRestore::daily(const QString& directory, QDate day)
{
    BackupShelf::Backup backup;
    backup.day = day;
    backup.file = RecordBackup::recordFile(directory, day);
    return backup;
}

QList<BackupShelf::Backup> TestRecordRestore::listed(RecordBackupShelf& shelf, int from, bool* more)
{
    QSignalSpy spy(&shelf, &BackupShelf::listed);
    shelf.list(from);
    if (!spy.wait())
        return {};
    if (more)
        *more = spy.last().at(2).toBool();
    return spy.last().at(0).value<QList<BackupShelf::Backup>>();
}

// Finds the records moved out of the way. The name says unreadable, but a sound record replaced by
// a restore gets it as well. SQLite's -wal and -shm companions are left out, so that one record
// counts as one.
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
    // Kept before two restores, and a record once set aside as unreadable; its log is no entry.
    const QString good10 = RecordBackup::recordFile(backups(), good);
    for (const QString& tag : {QStringLiteral("20261211-090000"), QStringLiteral("20261212-100000")})
        QVERIFY(QFile::copy(good10, RecordBackup::beforeRestoreFile(backups(), tag)));
    QVERIFY(putFile(
        RecordBackup::meritFileOf(RecordBackup::beforeRestoreFile(backups(), QStringLiteral("20261212-100000"))),
        R"({"koulingban.credit": 3})"));
    QVERIFY(putFile(aside(QStringLiteral("practice-record.sqlite.unreadable-20261205-080000")), "damaged"));
    QVERIFY(putFile(aside(QStringLiteral("practice-record.sqlite.unreadable-20261205-080000-wal")), "its log"));
    auto record = openWith(0);
    QVERIFY(record);
    RecordBackupShelf shelf(*record, m_preferences);
    bool more = true;
    const QList<BackupShelf::Backup> list = listed(shelf, 0, &more);
    QVERIFY(!more);
    // No backup of the empty record made at start; the records kept before restores first.
    QCOMPARE(list.size(), 6);
    QCOMPARE(list[0].kind, Kind::beforeRestore);
    QCOMPARE(list[0].kept, QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
    QCOMPARE(list[0].total, 10);
    QVERIFY(list[0].hasMerit);
    QCOMPARE(list[1].kind, Kind::beforeRestore);
    QVERIFY(!list[1].hasMerit);
    QCOMPARE(list[2].kind, Kind::setAside);
    QCOMPARE(list[2].total, -1);
    QCOMPARE(list[3].kind, Kind::daily);
    QCOMPARE(list[3].day, good);
    QCOMPARE(list[3].total, 10);
    QVERIFY(list[3].hasMerit);
    QCOMPARE(list[4].day, good.addDays(-1));
    QCOMPARE(list[4].total, -1);
    QVERIFY(!list[4].hasMerit);
    // The merit alone: no record to restore.
    QCOMPARE(list[5].day, good.addDays(-2));
    QCOMPARE(list[5].total, -1);
}

void TestRecordRestore::manyBackupsComeAPageAtATime()
{
    // Thousands of names, most of them of days to come: only a page of them is ever opened and sent.
    auto record = openWith(0);
    QVERIFY(record);
    // After the start's backup, whose rotation would remove most of them.
    const QByteArray whole = fileBytes(RecordBackup::recordFile(backups(), good));
    for (int i = 1; i < 3000; ++i)
        QVERIFY(putFile(RecordBackup::recordFile(backups(), good.addDays(i)), i % 2 ? whole : QByteArray()));
    RecordBackupShelf shelf(*record, m_preferences);
    QList<BackupShelf::Backup> seen;
    bool more = true;
    for (int from = 0; more; from += BackupShelf::pageSize) {
        const QList<BackupShelf::Backup> page = listed(shelf, from, &more);
        QCOMPARE(page.size(), more ? BackupShelf::pageSize : 3000 - from);
        seen += page;
        if (from == 0) {
            QCOMPARE(page[0].day, good.addDays(2999));
            QCOMPARE(page[0].total, 10);
            QCOMPARE(page[1].total, -1);
        }
        if (from >= 100)
            break;
    }
    QCOMPARE(seen.size(), 120);
    QCOMPARE(seen.last().day, good.addDays(2999 - 119));
    // The last page, and none after it.
    QCOMPARE(listed(shelf, 2990, &more).size(), 10);
    QVERIFY(!more);
    QCOMPARE(listed(shelf, 3000, &more).size(), 0);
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
    shelf.restore(daily(backups(), good), withMerit);
    // While the record's restore is under way: in the new record. (With the merit, the record's
    // restore starts once the merit's backup is read.)
    const int since = withMerit ? 0 : 1;
    if (since)
        record->addKnock();
    QVERIFY(restored.wait());
    QCOMPARE(restored.last().at(2).value<ErrorKind>(), ErrorKind::none);
    QCOMPARE(restored.last().at(0).value<BackupShelf::Backup>().file, backup);

    // The backup's sums, and the knock since.
    QCOMPARE(record->tally().total(), 10 + since);
    QCOMPARE(record->tally().on(QDate(2026, 12, 9)), 4);
    QCOMPARE(record->tally().on(QDate(2026, 11, 1)), 3);
    QCOMPARE(record->health(), StoreHealth::ok);
    record->flush();
    QCOMPARE(queryFile(m_place.path, knocksInFile, true), 10 + since);
    QCOMPARE(fileMode(m_place.path), 0600);
    // The old record, whole, and the merit it had, under a plain name: nothing set aside as unreadable.
    QCOMPARE(setAside(), QStringList());
    const QStringList before =
        QDir(backups()).entryList({QStringLiteral("practice-record-before-restore-*.sqlite")}, QDir::Files);
    QCOMPARE(before.size(), 1);
    const QString kept = backups() + u'/' + before[0];
    QCOMPARE(queryFile(kept, knocksInFile, true), 25);
    QCOMPARE(creditInFile(RecordBackup::meritFileOf(kept)), 25);
    QCOMPARE(fileMode(RecordBackup::meritFileOf(kept)), 0600);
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

    // The way back: listed first, with its merit, and restored as any backup.
    const QList<BackupShelf::Backup> list = listed(shelf, 0);
    QVERIFY(!list.isEmpty());
    QCOMPARE(list[0].kind, Kind::beforeRestore);
    QCOMPARE(list[0].file, kept);
    QCOMPARE(list[0].total, 25);
    QVERIFY(list[0].hasMerit);
    shelf.restore(list[0], true);
    QVERIFY(restored.wait());
    QCOMPARE(restored.last().at(2).value<ErrorKind>(), ErrorKind::none);
    QCOMPARE(record->tally().total(), 25);
    m_preferences.store().flush();
    QCOMPARE(creditInFile(m_place.preferences), 25);
    // And what that restore replaced is kept in its turn.
    QCOMPARE(QDir(backups()).entryList({QStringLiteral("practice-record-before-restore-*.sqlite")}, QDir::Files).size(),
             2);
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
    shelf.restore(daily(backups(), day), withMerit);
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
    shelf.restore(daily(backups(), good), false);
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

void TestRecordRestore::aFifoNeverHoldsUpTheShelf()
{
    // A backup and its merit that are FIFOs, whose open would wait for a writer that never comes.
    Fifos fifos;
    const QDate day = good.addDays(-3);
    QVERIFY(fifos.make(RecordBackup::recordFile(backups(), day)));
    QVERIFY(fifos.make(RecordBackup::preferenceFile(backups(), day)));
    QVERIFY(QFile::remove(RecordBackup::preferenceFile(backups(), good)));
    QVERIFY(fifos.make(RecordBackup::preferenceFile(backups(), good)));
    auto record = openWith(25);
    QVERIFY(record);
    {
        RecordBackupShelf shelf(*record, m_preferences);
        const QList<BackupShelf::Backup> list = listed(shelf, 0);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[1].day, day);
        QCOMPARE(list[1].total, -1);
        QSignalSpy restored(&shelf, &BackupShelf::restored);
        // The record a FIFO, then a good record whose merit is one.
        shelf.restore(list[1], false);
        QVERIFY(restored.wait());
        QVERIFY(restored.last().at(2).value<ErrorKind>() != ErrorKind::none);
        shelf.restore(list[0], true);
        QVERIFY(restored.wait());
        QCOMPARE(restored.last().at(2).value<ErrorKind>(), ErrorKind::damaged);
        QVERIFY2(m_place.lines.join(u'\n').contains(QStringLiteral("not a regular file")),
                 qPrintable(m_place.lines.join(u'\n')));
    } // and the shelf goes without waiting on them
    QCOMPARE(record->tally().total(), 25);
    QCOMPARE(setAside(), QStringList());
}

void TestRecordRestore::aKillAtTheRenameLeavesAWholeRecord()
{
    {
        auto record = openWith(25);
        QVERIFY(record);
    }
    const QString peer = QCoreApplication::applicationDirPath() + QStringLiteral("/restore_peer");
    QVERIFY(QFile::exists(peer));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KOULINGBAN_TEST_HOLD_AT"), QStringLiteral("restore-rename"));
    child.setProcessEnvironment(environment);
    child.start(peer, {m_place.path, RecordBackup::recordFile(backups(), good), m_place.preferences});
    QVERIFY(child.waitForStarted());
    // At the fault point, the copy made and the record kept aside, about to rename: killed there.
    QByteArray said;
    QTRY_VERIFY2_WITH_TIMEOUT((said += child.readAllStandardError()).contains("holding at restore-rename"),
                              said.constData(), 10000);
    QCOMPARE(child.state(), QProcess::Running);
    child.kill();
    QVERIFY(child.waitForFinished());
    QVERIFY(!child.readAllStandardOutput().contains("restored"));

    // The record's name holds the whole record as it was.
    QVERIFY(QFileInfo::exists(m_place.path));
    QCOMPARE(queryFile(m_place.path, knocksInFile, true), 25);
    auto record = openWith(0);
    QVERIFY(record);
    QCOMPARE(record->health(), StoreHealth::ok);
    QCOMPARE(record->tally().total(), 25);
    // The next start says what the restore left, and offers it; the record's second name was no keepsake.
    RecordBackupShelf shelf(*record, m_preferences);
    QSignalSpy found(&shelf, &BackupShelf::leftoversFound);
    shelf.lookForLeftovers();
    QVERIFY(found.wait());
    QCOMPARE(found.last().at(0).toInt(), 1);
    const QList<BackupShelf::Backup> list = listed(shelf, 0);
    QVERIFY(!list.isEmpty());
    QCOMPARE(list[0].kind, Kind::interrupted);
    QCOMPARE(list[0].total, 10);
    QCOMPARE(list[1].kind, Kind::daily);
    QVERIFY(QDir(backups()).entryList({QStringLiteral("*before-restore*")}, QDir::Files).isEmpty());
    QVERIFY(QDir(m_place.data).entryList({QStringLiteral("*.tmp-*")}, QDir::Files).isEmpty());
    record->addKnock();
    record->flush();
    QCOMPARE(queryFile(m_place.path, knocksInFile, true), 26);
}

void TestRecordRestore::whatAnInterruptedRestoreLeftIsOffered()
{
    // As a restore of an earlier release left them when it was killed between its two renames: the
    // record set aside, the backup's copy beside it, no record, and a new empty one made at the next start.
    {
        auto record = openWith(25);
        QVERIFY(record);
    }
    QVERIFY(QFile::rename(m_place.path, aside(QStringLiteral("practice-record.sqlite.unreadable-20261215-203000"))));
    QVERIFY(QFile::copy(RecordBackup::recordFile(backups(), good),
                        aside(QStringLiteral("practice-record.sqlite.tmp-Ab12Cd"))));
    // A copy cut off in the middle is nothing to offer: its backup holds it whole.
    QVERIFY(putFile(aside(QStringLiteral("practice-record.sqlite.tmp-Zz99zz")), "SQLite format 3"));
    auto record = openWith(0);
    QVERIFY(record);
    QCOMPARE(record->tally().total(), 0);
    RecordBackupShelf shelf(*record, m_preferences);
    QSignalSpy found(&shelf, &BackupShelf::leftoversFound);
    shelf.lookForLeftovers();
    QVERIFY(found.wait());
    QCOMPARE(found.last().at(0).toInt(), 1);
    QVERIFY(m_place.lines.join(u'\n').contains(QStringLiteral("interrupted restore")));
    // Once a run.
    shelf.lookForLeftovers();
    const QList<BackupShelf::Backup> list = listed(shelf, 0);
    QCOMPARE(found.size(), 1);
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[0].kind, Kind::interrupted);
    QCOMPARE(list[0].total, 10);
    QCOMPARE(list[1].kind, Kind::setAside);
    QCOMPARE(list[1].kept, QDateTime(QDate(2026, 12, 15), QTime(20, 30)));
    QCOMPARE(list[1].total, 25);
    QCOMPARE(list[2].kind, Kind::daily);
    // The old history comes back.
    QSignalSpy restored(&shelf, &BackupShelf::restored);
    shelf.restore(list[1], false);
    QVERIFY(restored.wait());
    QCOMPARE(restored.last().at(2).value<ErrorKind>(), ErrorKind::none);
    QCOMPARE(record->tally().total(), 25);
    QCOMPARE(fileBytes(aside(QStringLiteral("practice-record.sqlite.tmp-Zz99zz"))), QByteArray("SQLite format 3"));
}

QTEST_GUILESS_MAIN(TestRecordRestore)
#include "tst_recordrestore.moc"
