#include "console.h"
#include "fakes.h"
#include "recordbackup.h"
#include "recordfixtures.h"
#include "sqliterecord.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace klb;
using namespace klb::test;

namespace {

constexpr const char* knocksInFile = "SELECT coalesce(sum(count), 0) FROM (SELECT count FROM knocks"
                                     " UNION ALL SELECT count FROM days)";

bool put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestRecordBackup final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ::umask(022); }
    void init();
    void cleanup();

    void privateByDefault();
    void atStartAndAtTheDaysFirstKnock();
    void aDayIsBackedUpOnce();
    void rotationOverFourHundredDays();
    void consistentWhileKnocksAreWritten();
    void failureIsSaidOnceAndTriedTheNextDay();

private:
    std::unique_ptr<SqliteRecord> open();
    bool waitForBackup(SqliteRecord& record, QDate day, QString* error = nullptr);
    QString backups() const { return m_data + QStringLiteral("/backups"); }

    std::optional<QTemporaryDir> m_dir;
    QString m_data;
    QString m_path;
    QString m_preferences;
    FakeClock m_clock;
    QStringList m_lines;
};

void TestRecordBackup::init()
{
    m_dir.emplace();
    m_data = m_dir->filePath(QStringLiteral("data"));
    m_path = m_data + QStringLiteral("/practice-record.sqlite");
    m_preferences = m_data + QStringLiteral("/preferences.json");
    m_clock = {};
    m_lines.clear();
    Console::setSink([this](const QString& line) { m_lines << line; });
}

void TestRecordBackup::cleanup()
{
    Console::setSink({});
    m_dir.reset();
}

std::unique_ptr<SqliteRecord> TestRecordBackup::open()
{
    auto record = std::make_unique<SqliteRecord>(m_path, m_clock);
    record->keepDailyBackups(m_preferences);
    return record;
}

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
    QVERIFY(waitForBackup(*record, m_clock.at.date()));
    // The data directory the record made, the record and its log, the backups.
    QCOMPARE(fileMode(m_data), 0700);
    QCOMPARE(fileMode(m_path), 0600);
    QCOMPARE(fileMode(m_path + QStringLiteral("-wal")), 0600);
    QCOMPARE(fileMode(backups()), 0700);
    QCOMPARE(fileMode(RecordBackup::recordFile(backups(), m_clock.at.date())), 0600);
}

void TestRecordBackup::atStartAndAtTheDaysFirstKnock()
{
    QVERIFY(QDir().mkpath(m_data));
    QVERIFY(put(m_preferences, R"({"credit": 41})"));
    const QDate first = m_clock.at.date();
    {
        auto record = open();
        record->addKnock(); // before start: in the day's backup, made at start
        record->start();
        QVERIFY(waitForBackup(*record, first));
        QCOMPARE(queryFile(RecordBackup::recordFile(backups(), first), knocksInFile), 1);
        QCOMPARE(fileBytes(RecordBackup::preferenceFile(backups(), first)), QByteArray(R"({"credit": 41})"));
        QCOMPARE(fileMode(RecordBackup::preferenceFile(backups(), first)), 0600);

        // Past midnight, the day's first knock backs up the record with it.
        m_clock.at = QDateTime(first.addDays(1), QTime(0, 0, 1), Qt::OffsetFromUTC, 8 * 3600);
        QVERIFY(put(m_preferences, R"({"credit": 43})"));
        record->addKnock();
        record->addKnock();
        QVERIFY(waitForBackup(*record, first.addDays(1)));
    }
    const QString second = RecordBackup::recordFile(backups(), first.addDays(1));
    QVERIFY(queryFile(second, knocksInFile) >= 2);
    QCOMPARE(queryFile(second, "PRAGMA integrity_check") == -1, false);
    QCOMPARE(fileBytes(RecordBackup::preferenceFile(backups(), first.addDays(1))), QByteArray(R"({"credit": 43})"));
    QCOMPARE(RecordBackup::days(backups()).size(), 2);
    QCOMPARE(m_lines, QStringList{});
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
    const QByteArray before = fileBytes(RecordBackup::recordFile(backups(), day));
    QVERIFY(queryFile(RecordBackup::recordFile(backups(), day), knocksInFile) <= 1);
    // A second start the same day keeps the day's first backup as it is.
    auto record = open();
    record->start();
    for (int i = 0; i < 5; ++i)
        record->addKnock();
    QVERIFY(waitForBackup(*record, day));
    QCOMPARE(fileBytes(RecordBackup::recordFile(backups(), day)), before);
}

void TestRecordBackup::rotationOverFourHundredDays()
{
    QVERIFY(QDir().mkpath(backups()));
    // Not ours: never touched, even with names close to ours.
    const QStringList foreign{"notes.txt", "practice-record-2020-01-01.sqlite.bak", "practice-record-2020-13-01.sqlite",
                              "preferences-2020-01-01.json~"};
    for (const QString& name : foreign)
        QVERIFY(put(backups() + u'/' + name, "mine"));
    QVERIFY(put(m_preferences, "{}"));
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
    for (int d = 11; d <= 17; ++d)
        expected << QStringLiteral("practice-record-2026-12-%1.sqlite").arg(d)
                 << QStringLiteral("preferences-2026-12-%1.json").arg(d);
    expected << foreign;
    expected.sort();
    QCOMPARE(QDir(backups()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    for (const QString& name : foreign)
        QCOMPARE(fileBytes(backups() + u'/' + name), QByteArray("mine"));
    // The last one holds every knock but the first day's (backed up before any knock).
    QCOMPARE(queryFile(RecordBackup::recordFile(backups(), end), knocksInFile), 399);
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
    const QString copy = RecordBackup::recordFile(backups(), first.addDays(1));
    QCOMPARE(queryFile(copy, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
    // Every knock handed over before the request is in it, and some of those after, in whole batches.
    const QByteArray dayOne =
        "SELECT sum(count) FROM knocks WHERE day = '" + first.toString(Qt::ISODate).toLatin1() + "'";
    QCOMPARE(queryFile(copy, dayOne.constData()), 1000);
    const qint64 all = queryFile(copy, knocksInFile);
    QVERIFY2(all >= 1001 && all <= 3000, qPrintable(QString::number(all)));
    QCOMPARE(queryFile(m_path, knocksInFile, true), 3000);
}

void TestRecordBackup::failureIsSaidOnceAndTriedTheNextDay()
{
    // A file where the folder should be: no backup can be made.
    QVERIFY(QDir().mkpath(m_data));
    QVERIFY(put(backups(), "in the way"));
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
    QCOMPARE(m_lines.size(), 1);
    QVERIFY2(m_lines[0].contains(QStringLiteral("cannot back up")), qPrintable(m_lines[0]));
    // Counting never stopped.
    QCOMPARE(record->health(), StoreHealth::ok);
    QCOMPARE(queryFile(m_path, knocksInFile, true), 3);
    // The next day, with the way clear, it is made.
    QVERIFY(QFile::remove(backups()));
    m_clock.at = m_clock.at.addDays(1);
    record->addKnock();
    QVERIFY(waitForBackup(*record, m_clock.at.date(), &error));
    QCOMPARE(error, QString());
    QCOMPARE(queryFile(RecordBackup::recordFile(backups(), m_clock.at.date()), knocksInFile), 4);
    QCOMPARE(RecordBackup::days(backups()).size(), 1);
}

QTEST_GUILESS_MAIN(TestRecordBackup)
#include "tst_recordbackup.moc"
