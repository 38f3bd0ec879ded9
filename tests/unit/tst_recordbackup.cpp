#include "backuprotation.h"
#include "console.h"
#include "fakes.h"
#include "recordbackup.h"
#include "recordfixtures.h"
#include "sqliterecord.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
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

// Adds up both tables, since a knock may be counted in either. The coalesce turns the NULL that
// sum() gives for empty tables into 0.
constexpr const char* knocksInFile = "SELECT coalesce(sum(count), 0) FROM (SELECT count FROM knocks"
                                     " UNION ALL SELECT count FROM days)";

} // namespace

class TestRecordBackup final : public QObject {
    Q_OBJECT

private slots:
    // Under this mask a plainly created file gets 0644 and a directory 0755. The 0600 and 0700
    // checked below must therefore come from the record and not from a strict mask in the
    // environment.
    void initTestCase() { ::umask(022); }
    void init();
    void cleanup();

    void privateByDefault();
    void atStartAndAtTheDaysFirstKnock();
    void aDayIsBackedUpOnce();
    void rotationOverFourHundredDays();
    void consistentWhileKnocksAreWritten();
    void failureIsSaidOnceAndTriedTheNextDay();
    void noneWhileTheRecordCannotBeRead();
    void staleTemporariesGoAtTheNextBackup();
    void daysToComeAreRotatedToo();
    void aPreferenceFifoHoldsNothingUp();

private:
    std::unique_ptr<SqliteRecord> open();
    bool waitForBackup(SqliteRecord& record, QDate day, QString* error = nullptr);
    QString backups() const { return m_place.backups(); }

    RecordPlace m_place;
    // Tests set its time while a record is open and expect the next knock to fall on the new day.
    FakeClock m_clock;
};

void TestRecordBackup::init()
{
    m_place.make();
    m_clock = {};
}

void TestRecordBackup::cleanup()
{
    m_place.remove();
}

// Backups are turned on but the record is not started, so a caller can still add knocks or attach
// a spy before start().
std::unique_ptr<SqliteRecord> TestRecordBackup::open()
{
    auto record = std::make_unique<SqliteRecord>(m_place.path, m_clock);
    record->keepDailyBackups(m_place.preferences);
    return record;
}

// True means that an outcome for this day came, not that the backup worked: failed ones are
// reported too, so pass error to tell them apart. An empty error means success. On a timeout error
// keeps its old value. The spy lives only for this call, so an outcome delivered earlier, by a
// processEvents() for instance, is missed.
bool TestRecordBackup::waitForBackup(SqliteRecord& record, QDate day, QString* error)
{
    QSignalSpy made(&record, &SqliteRecord::backupMade);
    record.flush();
    // The outcome is queued to this thread; flush() has waited for the backup itself.
    if (!QTest::qWaitFor([&] { return !made.isEmpty(); }))
        return false;
    if (error)
        *error = made.last().at(1).toString();
    return made.last().at(0).toDate() == day;
}

void TestRecordBackup::privateByDefault()
{
    auto record = open();
    record->start();
    record->addKnock();
    const QDate first = m_clock.at.date();
    m_clock.at = m_clock.at.addDays(1);
    record->addKnock();
    QVERIFY(waitForBackup(*record, m_clock.at.date()));
    // The data directory the record made, the record and its log, the backups.
    QCOMPARE(fileMode(m_place.data), 0700);
    QCOMPARE(fileMode(m_place.path), 0600);
    QCOMPARE(fileMode(m_place.path + QStringLiteral("-wal")), 0600);
    QCOMPARE(fileMode(backups()), 0700);
    QCOMPARE(fileMode(RecordBackup::recordFile(backups(), first)), 0600);
}

void TestRecordBackup::atStartAndAtTheDaysFirstKnock()
{
    QVERIFY(QDir().mkpath(m_place.data));
    QVERIFY(putFile(m_place.preferences, R"({"credit": 41})"));
    const QDate first = m_clock.at.date();
    {
        auto record = open();
        record->addKnock(); // before start: today's, so in no backup yet
        record->start();
        QVERIFY(waitForBackup(*record, first));
        // An empty record, or one of today alone, is not backed up; nor is the merit without it.
        QVERIFY(RecordBackup::days(backups()).isEmpty());

        // Past midnight, the day's first knock backs up the day before, whole, named for it, and the
        // merit as it stands then; none of the new day's knocks.
        m_clock.at = QDateTime(first.addDays(1), QTime(0, 0, 1), Qt::OffsetFromUTC, 8 * 3600);
        QVERIFY(putFile(m_place.preferences, R"({"credit": 43})"));
        record->addKnock();
        record->addKnock();
        QVERIFY(waitForBackup(*record, first.addDays(1)));
    }
    const QString backup = RecordBackup::recordFile(backups(), first);
    QCOMPARE(queryFile(backup, knocksInFile), 1);
    QCOMPARE(queryFile(backup, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
    QCOMPARE(fileBytes(RecordBackup::preferenceFile(backups(), first)), QByteArray(R"({"credit": 43})"));
    QCOMPARE(fileMode(RecordBackup::preferenceFile(backups(), first)), 0600);
    QCOMPARE(RecordBackup::days(backups()), QList<QDate>{first});
    QCOMPARE(QDir(backups()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    QCOMPARE(m_place.lines, QStringList{});
}

void TestRecordBackup::aDayIsBackedUpOnce()
{
    const QDate day = m_clock.at.date();
    {
        auto record = open();
        record->start();
        record->addKnock();
        QVERIFY(waitForBackup(*record, day));
    }
    m_clock.at = m_clock.at.addDays(1);
    {
        auto record = open();
        record->start();
        QVERIFY(waitForBackup(*record, day.addDays(1)));
    }
    const QByteArray before = fileBytes(RecordBackup::recordFile(backups(), day));
    QCOMPARE(queryFile(RecordBackup::recordFile(backups(), day), knocksInFile), 1);
    // A second start the same day keeps the backup as it is.
    auto record = open();
    record->start();
    for (int i = 0; i < 5; ++i)
        record->addKnock();
    QVERIFY(waitForBackup(*record, day.addDays(1)));
    QCOMPARE(fileBytes(RecordBackup::recordFile(backups(), day)), before);
    QCOMPARE(RecordBackup::days(backups()), QList<QDate>{day});
}

void TestRecordBackup::rotationOverFourHundredDays()
{
    QVERIFY(QDir().mkpath(backups()));
    // Not ours: never touched, even with names close to ours.
    const QStringList foreign{"notes.txt", "practice-record-2020-01-01.sqlite.bak", "practice-record-2020-13-01.sqlite",
                              "preferences-2020-01-01.json~"};
    for (const QString& name : foreign)
        QVERIFY(putFile(backups() + u'/' + name, "mine"));
    QVERIFY(putFile(m_place.preferences, "{}"));
    const QDate end(2026, 12, 17);
    m_clock.at = QDateTime(end.addDays(-399), QTime(7, 0), Qt::OffsetFromUTC, 8 * 3600);
    auto record = open();
    record->start();
    QVERIFY(waitForBackup(*record, m_clock.at.date()));
    for (int d = 1; d < 400; ++d) {
        m_clock.at = m_clock.at.addDays(1);
        record->addKnock();
        QVERIFY(waitForBackup(*record, m_clock.at.date()));
    }
    QStringList expected;
    for (int m = 1; m <= 12; ++m)
        expected << QStringLiteral("practice-record-2026-%1-01.sqlite").arg(m, 2, 10, QChar(u'0'))
                 << QStringLiteral("preferences-2026-%1-01.json").arg(m, 2, 10, QChar(u'0'));
    // Each named for the day before the one it was made on: the last is the 16th's.
    for (int d = 10; d <= 16; ++d)
        expected << QStringLiteral("practice-record-2026-12-%1.sqlite").arg(d)
                 << QStringLiteral("preferences-2026-12-%1.json").arg(d);
    expected << foreign;
    expected.sort();
    QCOMPARE(QDir(backups()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    for (const QString& name : foreign)
        QCOMPARE(fileBytes(backups() + u'/' + name), QByteArray("mine"));
    // The last one holds every knock up to the end of its day: one a day from the second day on.
    QCOMPARE(queryFile(RecordBackup::recordFile(backups(), end.addDays(-1)), knocksInFile), 398);
}

void TestRecordBackup::consistentWhileKnocksAreWritten()
{
    const QDate first = m_clock.at.date();
    auto record = open();
    record->start();
    QVERIFY(waitForBackup(*record, first));
    QSignalSpy made(record.get(), &SqliteRecord::backupMade);
    for (int i = 0; i < 3000; ++i) {
        if (i == 1000)
            m_clock.at = m_clock.at.addDays(1);
        record->addKnock();
        if (i % 50 == 0)
            QCoreApplication::processEvents();
    }
    record->flush();
    QTRY_COMPARE(made.size(), 1);
    QCOMPARE(made[0][0].toDate(), first.addDays(1));
    QCOMPARE(made[0][1].toString(), QString());
    const QString copy = RecordBackup::recordFile(backups(), first);
    QCOMPARE(queryFile(copy, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
    // Every knock of the day it is named for, and none of the next day's, however many were written.
    const QByteArray dayOne =
        "SELECT sum(count) FROM knocks WHERE day = '" + first.toString(Qt::ISODate).toLatin1() + "'";
    QCOMPARE(queryFile(copy, dayOne.constData()), 1000);
    QCOMPARE(queryFile(copy, knocksInFile), 1000);
    QCOMPARE(queryFile(m_place.path, knocksInFile, true), 3000);
}

void TestRecordBackup::failureIsSaidOnceAndTriedTheNextDay()
{
    // A file where the folder should be: no backup can be made.
    QVERIFY(QDir().mkpath(m_place.data));
    QVERIFY(putFile(backups(), "in the way"));
    const QDate first = m_clock.at.date();
    auto record = open();
    record->start();
    record->addKnock();
    QString error;
    QVERIFY(waitForBackup(*record, first, &error));
    QVERIFY(!error.isEmpty());
    for (int d = 1; d <= 2; ++d) {
        m_clock.at = m_clock.at.addDays(1);
        record->addKnock();
        QVERIFY(waitForBackup(*record, m_clock.at.date(), &error));
        QVERIFY(!error.isEmpty());
    }
    QCOMPARE(m_place.lines.size(), 1);
    QVERIFY2(m_place.lines[0].contains(QStringLiteral("cannot back up")), qPrintable(m_place.lines[0]));
    // Counting never stopped.
    QCOMPARE(record->health(), StoreHealth::ok);
    QCOMPARE(queryFile(m_place.path, knocksInFile, true), 3);
    // The next day, with the way clear, it is made.
    QVERIFY(QFile::remove(backups()));
    m_clock.at = m_clock.at.addDays(1);
    record->addKnock();
    QVERIFY(waitForBackup(*record, m_clock.at.date(), &error));
    QCOMPARE(error, QString());
    QCOMPARE(queryFile(RecordBackup::recordFile(backups(), m_clock.at.date().addDays(-1)), knocksInFile), 3);
    QCOMPARE(RecordBackup::days(backups()).size(), 1);
}

void TestRecordBackup::noneWhileTheRecordCannotBeRead()
{
    QVERIFY(QDir().mkpath(m_place.data));
    QVERIFY(putFile(m_place.path, "not a record"));
    QVERIFY(putFile(m_place.preferences, R"({"credit": 5})"));
    auto record = open();
    QSignalSpy made(record.get(), &SqliteRecord::backupMade);
    record->start();
    // Asked at start, with nothing else to do.
    QTRY_COMPARE(record->health(), StoreHealth::cannotRead);
    record->addKnock();
    // Past midnight too: counting goes on, and nothing is copied.
    m_clock.at = m_clock.at.addDays(1);
    record->addKnock();
    record->flush();
    QCoreApplication::processEvents();
    QCOMPARE(made.size(), 0);
    QVERIFY(RecordBackup::days(backups()).isEmpty());
    QCOMPARE(record->tally().total(), 2);
    // Once a new record is started, the day's backup is of it.
    record->setAsideAndStartNew();
    QVERIFY(waitForBackup(*record, m_clock.at.date()));
    // The first one of all, whenever an attempt while it was unreadable would have come.
    QCOMPARE(made.size(), 1);
    QCOMPARE(made[0][1].toString(), QString());
    QCOMPARE(RecordBackup::days(backups()), QList<QDate>{m_clock.at.date().addDays(-1)});
    QCOMPARE(queryFile(RecordBackup::recordFile(backups(), m_clock.at.date().addDays(-1)), knocksInFile), 1);
}

void TestRecordBackup::staleTemporariesGoAtTheNextBackup()
{
    QVERIFY(QDir().mkpath(backups()));
    const QDateTime old = QDateTime::currentDateTime().addSecs(-25 * 3600);
    const QDateTime recent = QDateTime::currentDateTime().addSecs(-23 * 3600);
    const auto place = [this](const QString& name, const QDateTime& when) {
        QFile file(backups() + u'/' + name);
        // Written out before the time is set, or the write on close would stamp it anew.
        return file.open(QIODevice::WriteOnly) && file.write("half") == 4 && file.flush() &&
               file.setFileTime(when, QFileDevice::FileModificationTime);
    };
    const QStringList stale{"practice-record-2026-12-01.sqlite.tmp-a1B2c3", "preferences-2026-12-01.json.tmp-XyZ123",
                            "practice-record-schema-1.sqlite.tmp-000000"};
    // Not ours, not stale yet, or not a temporary file of ours: left as they are.
    const QStringList kept{"practice-record-2026-12-02.sqlite.tmp-q9w8e7", "notes.txt.tmp-abcdef",
                           "practice-record-2026-12-01.sqlite.tmp-abc", "practice-record-2026-12-01.sqlite.tmp-abcdefg",
                           "practice-record-2026-12-01.sqlite.old"};
    for (const QString& name : stale)
        QVERIFY(place(name, old));
    QVERIFY(place(kept[0], recent));
    for (const QString& name : kept.mid(1))
        QVERIFY(place(name, old));
    // A link of our pattern to a file elsewhere: neither it nor its target goes.
    const QString target = m_place.dir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(putFile(target, "theirs"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::Append) && file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QString link = backups() + QStringLiteral("/preferences-2026-12-03.json.tmp-LiNk00");
    QVERIFY(QFile::link(target, link));

    auto record = open();
    record->start();
    QVERIFY(waitForBackup(*record, m_clock.at.date()));
    for (const QString& name : stale)
        QVERIFY2(!QFileInfo::exists(backups() + u'/' + name), qPrintable(name));
    for (const QString& name : kept)
        QCOMPARE(fileBytes(backups() + u'/' + name), QByteArray("half"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(fileBytes(target), QByteArray("theirs"));
    // Nothing to back up in an empty record; the tidying is done all the same.
    QCOMPARE(RecordBackup::days(backups()), QList<QDate>{});
}

void TestRecordBackup::daysToComeAreRotatedToo()
{
    // Thousands of names of days to come (a clock that once ran years ahead, or a flood of files):
    // the next backup keeps the last 7 of them, as of the days before.
    QVERIFY(QDir().mkpath(backups()));
    QVERIFY(putFile(m_place.preferences, R"({"credit": 1})"));
    const QDate today = m_clock.at.date();
    for (int d = 1; d <= 3000; ++d) {
        QVERIFY(putFile(RecordBackup::recordFile(backups(), today.addDays(d)), "kept?"));
        QVERIFY(putFile(RecordBackup::preferenceFile(backups(), today.addDays(d)), "kept?"));
    }
    auto record = open();
    record->start();
    record->addKnock();
    QVERIFY(waitForBackup(*record, today));
    m_clock.at = m_clock.at.addDays(1);
    record->addKnock();
    QVERIFY(waitForBackup(*record, today.addDays(1)));
    QList<QDate> expected{today};
    for (int d = 3000 - BackupRotation::lastDays + 1; d <= 3000; ++d)
        expected << today.addDays(d);
    QList<QDate> days = RecordBackup::days(backups());
    std::sort(days.begin(), days.end());
    QCOMPARE(days, expected);
    QCOMPARE(QDir(backups()).entryList(QDir::Files | QDir::Hidden).size(), 2 * expected.size());
}

void TestRecordBackup::aPreferenceFifoHoldsNothingUp()
{
    // A FIFO where the preference file belongs: opening it to read would wait for a writer forever.
    QVERIFY(QDir().mkpath(m_place.data));
    QVERIFY(::mkfifo(QFile::encodeName(m_place.preferences).constData(), 0600) == 0);
    const QDate first = m_clock.at.date();
    auto record = open();
    record->start();
    record->addKnock();
    m_clock.at = m_clock.at.addDays(1);
    record->addKnock();
    QString error;
    QVERIFY(waitForBackup(*record, m_clock.at.date(), &error));
    QVERIFY2(error.contains(QStringLiteral("not a regular file")), qPrintable(error));
    // The record's backup is made all the same, without the merit's; counting goes on.
    QCOMPARE(queryFile(RecordBackup::recordFile(backups(), first), knocksInFile), 1);
    QVERIFY(!QFileInfo::exists(RecordBackup::preferenceFile(backups(), first)));
    record->addKnock();
    record->flush();
    QCOMPARE(queryFile(m_place.path, knocksInFile, true), 3);
    // Released for a red run, where a reader waits in its open.
    const int fd = ::open(QFile::encodeName(m_place.preferences).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

// Sets up a QCoreApplication without a GUI, which the queued backupMade signals need to be
// delivered.
QTEST_GUILESS_MAIN(TestRecordBackup)
#include "tst_recordbackup.moc"
