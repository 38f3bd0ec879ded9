// The last sittings in the record: kept across a restart, newest first and at most thirty; in the day's
// backup and restored with it; gone with their practice.
#include "fakes.h"
#include "recordbackup.h"
#include "recordfixtures.h"
#include "recordsittings.h"
#include "sqliterecord.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace klb;
using namespace klb::test;
using namespace std::chrono_literals;

namespace {

const QString nianfo = QStringLiteral("6c1f0a52-2f7e-4c38-9d63-2b1e1a4c0d11");

// The n-th of a morning's sittings: each its own start, length, knocks and practice.
SittingSummary sitting(int n)
{
    const QDateTime start = QDateTime(QDate(2026, 12, 16), QTime(5, 0), Qt::OffsetFromUTC, 8 * 3600).addSecs(n * 97);
    return {start, std::chrono::seconds(n * 7), 1 + n * 3, n % 3 == 0 ? nianfo : Practice::firstId};
}

} // namespace

class TestRecordSittings final : public QObject {
    Q_OBJECT

private slots:
    void init() { m_place.make(); }
    void cleanup() { m_place.remove(); }

    void lastThirtyAfterARestart();
    void backupAndRestoreCarryThem();
    void removalTakesItsSittings();

private:
    // Opened with the sittings over it; what load() hands over goes into m_loaded.
    void open(bool backups = false);
    void close();

    RecordPlace m_place;
    FakeClock m_clock;
    std::unique_ptr<SqliteRecord> m_record;
    std::unique_ptr<RecordSittings> m_sittings;
    std::optional<QList<SittingSummary>> m_loaded;
    bool m_replaced = false;
};

void TestRecordSittings::open(bool backups)
{
    m_record = std::make_unique<SqliteRecord>(m_place.path, m_clock);
    m_sittings = std::make_unique<RecordSittings>(*m_record);
    m_loaded.reset();
    m_sittings->load([this](const QList<SittingSummary>& sittings, bool replaced) {
        m_loaded = sittings;
        m_replaced = replaced;
    });
    if (backups)
        m_record->keepDailyBackups(m_place.preferences);
    m_record->start();
}

void TestRecordSittings::close()
{
    m_sittings.reset();
    m_record.reset();
}

void TestRecordSittings::lastThirtyAfterARestart()
{
    open();
    QTRY_VERIFY(m_loaded.has_value());
    QVERIFY(m_loaded->isEmpty());
    QVERIFY(!m_replaced);
    QList<SittingSummary> newestFirst;
    for (int n = 0; n < 35; ++n) {
        m_sittings->keep(sitting(n));
        newestFirst.prepend(sitting(n));
    }
    close();
    QCOMPARE(queryFile(m_place.path, "SELECT count(*) FROM sittings"), 30);
    open();
    QTRY_VERIFY(m_loaded.has_value());
    QVERIFY(!m_replaced);
    // Each as it ended, to the second and the practice.
    QCOMPARE(*m_loaded, newestFirst.mid(0, Sitting::keptSittings));
    // One more lets the oldest go.
    m_sittings->keep(sitting(35));
    close();
    open();
    QTRY_VERIFY(m_loaded.has_value());
    QCOMPARE(m_loaded->size(), Sitting::keptSittings);
    QCOMPARE(m_loaded->first(), sitting(35));
    QCOMPARE(m_loaded->last(), sitting(6));
    QCOMPARE(m_place.lines, QStringList{});
}

// The day's backup holds the sittings of the days it holds; restored, they are the list, handed over
// as a replacement.
void TestRecordSittings::backupAndRestoreCarryThem()
{
    open(true);
    QTRY_VERIFY(m_loaded.has_value());
    const QDate day = m_clock.at.date();
    m_record->addKnock();
    for (int n = 0; n < 3; ++n)
        m_sittings->keep(sitting(n));
    // The next day's first knock makes the backup of the day before, and a sitting of the new day is
    // not in it.
    m_clock.at = m_clock.at.addDays(1);
    m_sittings->keep({day.addDays(1).startOfDay().addSecs(3600), 60s, 5, Practice::firstId});
    QSignalSpy made(m_record.get(), &SqliteRecord::backupMade);
    m_record->addKnock();
    QTRY_VERIFY(!made.isEmpty() && made.last().at(0).toDate() == m_clock.at.date());
    QCOMPARE(made.last().at(1).toString(), QString());
    m_sittings->keep(sitting(3));
    m_record->flush();
    const QString backup = RecordBackup::recordFile(m_place.backups(), day);
    QCOMPARE(queryFile(backup, "SELECT count(*) FROM sittings"), 3);
    m_loaded.reset();
    QSignalSpy done(m_record.get(), &SqliteRecord::restoreDone);
    m_record->restoreFrom(backup);
    QVERIFY(done.wait(30000));
    QCOMPARE(done.last().at(1).value<ErrorKind>(), ErrorKind::none);
    QTRY_VERIFY(m_loaded.has_value());
    QVERIFY(m_replaced);
    QCOMPARE(*m_loaded, (QList<SittingSummary>{sitting(2), sitting(1), sitting(0)}));
}

void TestRecordSittings::removalTakesItsSittings()
{
    open();
    QTRY_VERIFY(m_loaded.has_value());
    m_record->setPractices(
        {Practice{Practice::firstId, Practice::firstName}, Practice{nianfo, QStringLiteral("念佛")}});
    for (int n = 0; n < 4; ++n)
        m_sittings->keep(sitting(n));
    // One still waiting to be written goes with it too.
    m_record->removePractice(nianfo);
    close();
    open();
    QTRY_VERIFY(m_loaded.has_value());
    QCOMPARE(*m_loaded, (QList<SittingSummary>{sitting(2), sitting(1)}));
}

QTEST_GUILESS_MAIN(TestRecordSittings)
#include "tst_recordsittings.moc"
