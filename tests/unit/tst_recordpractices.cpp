// The record with several practices: each knock, merit and day kept under its practice, the list
// kept with them; a removal, a rename and an upgrade each all or nothing, even under kill -9.
#include "fakes.h"
#include "recordbackup.h"
#include "recordfixtures.h"
#include "sqliterecord.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace klb;
using namespace klb::test;

namespace {

const QString nianfo = QStringLiteral("6c1f0a52-2f7e-4c38-9d63-2b1e1a4c0d11");
const QString olderId = QStringLiteral("older-id");

std::vector<Practice> twoPractices(const QString& second = QStringLiteral("念佛"))
{
    Practice other{nianfo, second};
    other.roundSize = 108;
    other.dailyGoal = 1080;
    return {Practice{Practice::firstId, Practice::firstName}, other};
}

// The ten years of the upgrades' fixture, in the second schema (and a day without hours) or the third.
QByteArray tenYearsIn(int version)
{
    if (version >= 3)
        return schema3Tables() + tenYearsOfKnocks("gongde") + "PRAGMA user_version = 3;";
    return "CREATE TABLE knocks (day TEXT NOT NULL, hour INTEGER NOT NULL CHECK (hour BETWEEN 0 AND 23),"
           " count INTEGER NOT NULL, PRIMARY KEY (day, hour)) WITHOUT ROWID;"
           "CREATE TABLE days (day TEXT NOT NULL PRIMARY KEY, count INTEGER NOT NULL) WITHOUT ROWID;" +
           tenYearsOfKnocks() + "INSERT INTO days VALUES ('2010-01-01', 5);PRAGMA user_version = 2;";
}

} // namespace

class TestRecordPractices final : public QObject {
    Q_OBJECT

private slots:
    void init() { m_place.make(); }
    void cleanup() { m_place.remove(); }

    void eachPracticeKeepsItsOwn();
    void listAndMeritsSetBeforeTheRead();
    void removalTakesItsRowsAfterTheBackup();
    void sumOfOneAndOfSeveral_data();
    void sumOfOneAndOfSeveral();
    void importIntoOnePractice();
    void joinMovesEverythingOnce_data();
    void joinMovesEverythingOnce();
    void restoreOfAnOlderBackupUpgrades_data();
    void restoreOfAnOlderBackupUpgrades();
    void killedInTheMiddle_data();
    void killedInTheMiddle();

private:
    std::unique_ptr<SqliteRecord> open(bool backups = false);
    // The peer run on the record until done, or held at point and killed there.
    void runPeer(const QStringList& args, const QString& holdAt);

    RecordPlace m_place;
    FakeClock m_clock;
};

std::unique_ptr<SqliteRecord> TestRecordPractices::open(bool backups)
{
    auto record = std::make_unique<SqliteRecord>(m_place.path, m_clock);
    if (backups)
        record->keepDailyBackups(m_place.preferences);
    record->start();
    if (!QTest::qWaitFor([&] { return record->isLoaded() || record->health() != StoreHealth::ok; }, 30000))
        qWarning("the record was never read");
    return record;
}

void TestRecordPractices::eachPracticeKeepsItsOwn()
{
    {
        auto record = open();
        QCOMPARE(record->practices().size(), size_t(1));
        record->setPractices(twoPractices());
        record->addKnock();
        record->addKnock(nianfo);
        record->addKnock(nianfo);
        QCOMPARE(record->tallyOf(Practice::firstId).total(), 1);
        QCOMPARE(record->tallyOf(nianfo).total(), 2);
        QCOMPARE(record->tally().total(), 3);
        QCOMPARE(record->meritOf(nianfo), 2);
        // 功德's merit is the merit store's, not the record's.
        QCOMPARE(record->meritOf(Practice::firstId), 0);
        record->flush();
    }
    QCOMPARE(queryFile(m_place.path, "SELECT merit FROM practices WHERE name = '念佛'"), 2);
    QCOMPARE(queryFile(m_place.path, "SELECT count(*) FROM practices WHERE id = 'gongde' AND merit IS NULL"), 1);
    {
        auto record = open();
        QSignalSpy read(record.get(), &PracticeRecord::practicesRead);
        QCOMPARE(record->practices().size(), size_t(2));
        QCOMPARE(record->practices()[1].name, QStringLiteral("念佛"));
        QCOMPARE(record->practices()[1].roundSize, 108);
        QCOMPARE(record->practices()[1].dailyGoal, 1080);
        QCOMPARE(record->meritOf(nianfo), 2);
        QCOMPARE(record->tallyOf(nianfo).on(m_clock.at.date()), 2);
        QCOMPARE(record->tallyOf(nianfo).hours[9], 2);
        QCOMPARE(record->tally().total(), 3);
        // A reset keeps the record, and knocks count on from 0.
        record->resetMeritOf(nianfo);
        record->addKnock(nianfo);
        QCOMPARE(record->meritOf(nianfo), 1);
        QCOMPARE(record->tallyOf(nianfo).total(), 3);
        record->flush();
    }
    QCOMPARE(queryFile(m_place.path, "SELECT merit FROM practices WHERE name = '念佛'"), 1);
    QCOMPARE(queryFile(m_place.path, "SELECT sum(count) FROM knocks WHERE practice = 'gongde'"), 1);
}

// Knocks, a reset and a new list that come before the file is read count on what it holds.
void TestRecordPractices::listAndMeritsSetBeforeTheRead()
{
    {
        auto record = open();
        record->setPractices(twoPractices());
        for (int i = 0; i < 5; ++i)
            record->addKnock(nianfo);
        record->flush();
    }
    SqliteRecord record(m_place.path, m_clock);
    record.addKnock(nianfo);
    QCOMPARE(record.meritOf(nianfo), 1);
    record.setPractices(twoPractices(QStringLiteral("大悲咒")));
    record.start();
    QTRY_VERIFY(record.isLoaded());
    QCOMPARE(record.meritOf(nianfo), 6);
    QCOMPARE(record.tallyOf(nianfo).total(), 6);
    // The list set since is newer than the one read.
    QCOMPARE(record.practices()[1].name, QStringLiteral("大悲咒"));
    record.flush();
    QCOMPARE(queryFile(m_place.path, "SELECT count(*) FROM practices WHERE name = '大悲咒'", true), 1);
}

void TestRecordPractices::removalTakesItsRowsAfterTheBackup()
{
    // Yesterday's knocks of both.
    m_clock.at = m_clock.at.addDays(-1);
    {
        auto record = open();
        record->setPractices(twoPractices());
        for (int i = 0; i < 4; ++i)
            record->addKnock(nianfo);
        record->addKnock();
        record->flush();
    }
    m_clock.at = m_clock.at.addDays(1);
    auto record = open(true);
    QSignalSpy changed(record.get(), &PracticeRecord::changed);
    record->removePractice(nianfo);
    QCOMPARE(record->tallyOf(nianfo).total(), 0);
    QCOMPARE(record->tally().total(), 1);
    QCOMPARE(record->meritOf(nianfo), 0);
    QCOMPARE(record->practices().size(), size_t(1));
    QVERIFY(!changed.isEmpty());
    record->flush();
    QCOMPARE(queryFile(m_place.path, "SELECT count(*) FROM knocks WHERE practice <> 'gongde'", true), 0);
    QCOMPARE(queryFile(m_place.path, "SELECT count(*) FROM practices", true), 1);
    QCOMPARE(queryFile(m_place.path, "SELECT sum(count) FROM knocks", true), 1);
    // The day's backup holds them still.
    const QString backup = RecordBackup::recordFile(m_place.backups(), m_clock.at.date().addDays(-1));
    QCOMPARE(queryFile(backup, "SELECT sum(count) FROM knocks WHERE practice = '6c1f0a52-2f7e-4c38-9d63-2b1e1a4c0d11'"),
             4);
    QCOMPARE(queryFile(backup, "SELECT merit FROM practices WHERE name = '念佛'"), 4);
}

void TestRecordPractices::sumOfOneAndOfSeveral_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("the file's practice knocked before the read") << nianfo;
    QTest::newRow("another knocked before the read") << Practice::firstId;
}

// With one practice its tally is the sum; a second one, before the read or after, counts in it, and
// once removed the sum is the first one's again.
void TestRecordPractices::sumOfOneAndOfSeveral()
{
    QFETCH(QString, before);
    {
        auto record = open();
        record->setPractices(twoPractices());
        for (int i = 0; i < 5; ++i)
            record->addKnock(nianfo);
        record->flush();
    }
    SqliteRecord record(m_place.path, m_clock);
    record.addKnock(before);
    record.start();
    QTRY_VERIFY(record.isLoaded());
    const QDate today = m_clock.at.date();
    QCOMPARE(record.tally().on(today), 6);
    QCOMPARE(record.tallyOf(nianfo).total(), before == nianfo ? 6 : 5);
    record.addKnock(nianfo);
    record.addKnock();
    QCOMPARE(record.tally().total(), 8);
    QCOMPARE(record.tally().hours[9], 8);
    record.removePractice(nianfo);
    const qint64 first = before == nianfo ? 1 : 2;
    QCOMPARE(record.tally().total(), first);
    record.addKnock();
    QCOMPARE(record.tally().on(today), first + 1);
    QCOMPARE(record.tally().hours[9], first + 1);
    QCOMPARE(record.tallyOf(Practice::firstId).total(), first + 1);
    record.flush();
}

void TestRecordPractices::importIntoOnePractice()
{
    auto record = open();
    record->setPractices(twoPractices());
    record->addKnock(nianfo);
    const std::map<QDate, qint64> file{{m_clock.at.date(), 10}, {QDate(2001, 1, 1), 4}};
    QCOMPARE(record->importDays(file, nianfo), 13);
    // 功德's days are its own: the same file adds all of it there.
    QCOMPARE(record->importDays(file), 14);
    QCOMPARE(record->importDays(file, nianfo), 0);
    QCOMPARE(record->tallyOf(nianfo).total(), 14);
    QCOMPARE(record->tally().total(), 28);
    // An import is history, not merit.
    QCOMPARE(record->meritOf(nianfo), 1);
    record->flush();
    QCOMPARE(queryFile(m_place.path, "SELECT sum(count) FROM days WHERE practice = 'gongde'", true), 14);
}

void TestRecordPractices::joinMovesEverythingOnce_data()
{
    QTest::addColumn<bool>("intoListed"); // the older id already has a row, 2 knocks and merit 2
    QTest::addColumn<QString>("into");
    QTest::addColumn<bool>("joined");
    QTest::addColumn<qint64>("knocks"); // today's under into, with the record read again
    QTest::addColumn<qint64>("merit");
    QTest::newRow("into one not listed here") << false << olderId << true << qint64(3) << qint64(3);
    QTest::newRow("into one listed here") << true << olderId << true << qint64(5) << qint64(5);
    // 功德's merit is the merit store's: nothing moves.
    QTest::newRow("into 功德") << false << Practice::firstId << false << qint64(0) << qint64(0);
}

void TestRecordPractices::joinMovesEverythingOnce()
{
    QFETCH(bool, intoListed);
    QFETCH(QString, into);
    QFETCH(bool, joined);
    QFETCH(qint64, knocks);
    QFETCH(qint64, merit);
    const QDate today = m_clock.at.date();
    {
        auto record = open();
        std::vector<Practice> list = twoPractices();
        if (intoListed)
            list.push_back(Practice{olderId, QStringLiteral("念佛")});
        record->setPractices(list);
        for (int i = 0; i < 3; ++i)
            record->addKnock(nianfo);
        for (int i = 0; intoListed && i < 2; ++i)
            record->addKnock(olderId);
        record->keepSitting(SittingSummary{m_clock.now(), std::chrono::seconds(60), 3, nianfo});
        // The knocks and sitting under the old id still waiting to be written go with the rest.
        QCOMPARE(record->joinPractice(nianfo, into), joined);
        if (joined) {
            QCOMPARE(record->tallyOf(into).on(today), knocks);
            QCOMPARE(record->meritOf(into), merit);
        }
        record->flush();
    }
    auto record = open();
    const std::vector<Practice> list = record->practices();
    const auto moved = std::find_if(list.begin(), list.end(), [](const Practice& p) { return p.id == olderId; });
    const bool oldThere = std::any_of(list.begin(), list.end(), [](const Practice& p) { return p.id == nianfo; });
    QCOMPARE(oldThere, !joined);
    QCOMPARE(moved != list.end(), joined || intoListed);
    if (moved != list.end())
        QCOMPARE(moved->name, QStringLiteral("念佛"));
    // One row for the two once joined, in 念佛's place when the older had none.
    QCOMPARE(list.size(), size_t(2 + (intoListed && !joined ? 1 : 0)));
    if (joined && !intoListed)
        QCOMPARE(list[1].id, olderId);
    if (joined) {
        QCOMPARE(record->tallyOf(into).on(today), knocks);
        QCOMPARE(record->tallyOf(into).hours[9], knocks);
        QCOMPARE(record->meritOf(into), merit);
        QCOMPARE(record->tallyOf(nianfo).total(), 0);
        QCOMPARE(record->sittingsRead().size(), 1);
        QCOMPARE(record->sittingsRead().front().practiceId, into);
    } else {
        QCOMPARE(record->tallyOf(nianfo).on(today), 3);
        QCOMPARE(record->meritOf(nianfo), 3);
    }
    QCOMPARE(record->tally().total(), 3 + (intoListed ? 2 : 0));
}

void TestRecordPractices::restoreOfAnOlderBackupUpgrades_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("the second schema") << 2;
    QTest::newRow("the third schema") << 3;
}

// Upgraded as it is put in place; the sittings an earlier build left beside the record are not read into
// it: the backup holds what it held.
void TestRecordPractices::restoreOfAnOlderBackupUpgrades()
{
    QFETCH(int, version);
    auto record = open();
    record->setPractices(twoPractices());
    record->addKnock(nianfo);
    record->flush();
    const QString earlier = m_place.data + QStringLiteral("/sittings.json");
    QVERIFY(putFile(earlier, earlierSittingsFile()));
    QVERIFY(QDir().mkpath(m_place.backups()));
    const QString older = RecordBackup::recordFile(m_place.backups(), QDate(2026, 12, 10));
    QVERIFY(makeDatabaseFile(older, tenYearsIn(version)));
    QSignalSpy done(record.get(), &SqliteRecord::restoreDone);
    QSignalSpy read(record.get(), &PracticeRecord::practicesRead);
    record->restoreFrom(older);
    QVERIFY(done.wait(30000));
    QCOMPARE(done.last().at(1).value<ErrorKind>(), ErrorKind::none);
    QCOMPARE(read.count(), 1);
    // As that backup had it: 功德 alone, with every row.
    QCOMPARE(record->practices().size(), size_t(1));
    QCOMPARE(record->tallyOf(nianfo).total(), 0);
    const qint64 total = queryFile(older, "SELECT sum(count) FROM knocks") + (version == 2 ? 5 : 0);
    QCOMPARE(record->tally().total(), total);
    QCOMPARE(record->tallyOf(Practice::firstId).total(), total);
    QVERIFY(record->sittingsRead().isEmpty());
    record->flush();
    QCOMPARE(queryFile(m_place.path, "PRAGMA user_version", true), 4);
    QCOMPARE(queryFile(m_place.path, "SELECT count(*) FROM sittings", true), 0);
    QCOMPARE(fileBytes(earlier), earlierSittingsFile());
    QCOMPARE(queryFile(m_place.backups() + QStringLiteral("/practice-record-schema-%1.sqlite").arg(version),
                       "PRAGMA user_version"),
             version);
}

void TestRecordPractices::runPeer(const QStringList& args, const QString& holdAt)
{
    const QString peer = QCoreApplication::applicationDirPath() + QStringLiteral("/record_peer");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!holdAt.isEmpty())
        environment.insert(QStringLiteral("KOULINGBAN_TEST_HOLD_AT"), holdAt);
    child.setProcessEnvironment(environment);
    child.start(peer, QStringList{m_place.path} + args);
    QVERIFY(child.waitForStarted());
    if (holdAt.isEmpty()) {
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(child.readAllStandardOutput().contains("done"));
        return;
    }
    // Inside the transaction, its changes made and not committed: killed there.
    QByteArray said;
    QTRY_VERIFY2_WITH_TIMEOUT((said += child.readAllStandardError()).contains("holding at " + holdAt.toLatin1()),
                              said.constData(), 30000);
    QCOMPARE(child.state(), QProcess::Running);
    child.kill();
    QVERIFY(child.waitForFinished());
    QVERIFY(!child.readAllStandardOutput().contains("done"));
}

void TestRecordPractices::killedInTheMiddle_data()
{
    QTest::addColumn<int>("older"); // the ten years in that schema, with the earlier sittings beside; 0: two practices
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("holdAt");
    // One number that is the old state's before the change and the new one's after.
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<qint64>("before");
    QTest::addColumn<qint64>("after");
    // The version, whether there is a table of sittings and how many rows it has, and the knocks (added).
    const QByteArray upgraded = "SELECT user_version * 1000000000 + (SELECT count(*) FROM sqlite_master WHERE name ="
                                " 'sittings') * 1000000 + (SELECT sum(count) FROM knocks) FROM pragma_user_version";
    QTest::newRow("an upgrade from the second schema")
        << 2 << QStringList{"open"} << "record-upgrade" << upgraded << qint64(2000000000) << qint64(4001000000);
    QTest::newRow("an upgrade from the third schema")
        << 3 << QStringList{"open"} << "record-upgrade" << upgraded << qint64(3000000000) << qint64(4001000000);
    QTest::newRow("a rename") << 0 << QStringList{"rename", nianfo, "大悲咒"} << "record-write"
                              << QByteArray("SELECT count(*) FROM practices WHERE name = '大悲咒'") << qint64(0)
                              << qint64(1);
    QTest::newRow("a removal") << 0 << QStringList{"remove", nianfo} << "record-write"
                               << QByteArray("SELECT count(*) * 1000 + (SELECT coalesce(sum(count), 0) FROM knocks"
                                             " WHERE practice <> 'gongde') FROM practices")
                               << qint64(2007) << qint64(1000);
    // Whether 念佛's row is there, and the knocks and merit under the id it joined.
    QTest::newRow("a join") << 0 << QStringList{"join", nianfo, olderId} << "record-write"
                            << QByteArray("SELECT (SELECT count(*) FROM practices WHERE id = '" + nianfo.toUtf8() +
                                          "') * 1000000 + (SELECT coalesce(sum(count), 0) FROM knocks WHERE practice"
                                          " = 'older-id') * 1000 + (SELECT coalesce(sum(merit), 0) FROM practices"
                                          " WHERE id = 'older-id')")
                            << qint64(1000000) << qint64(7007);
}

void TestRecordPractices::killedInTheMiddle()
{
    QFETCH(int, older);
    QFETCH(QStringList, args);
    QFETCH(QString, holdAt);
    QFETCH(QByteArray, sql);
    QFETCH(qint64, before);
    QFETCH(qint64, after);
    QVERIFY(QDir().mkpath(m_place.data));
    const QString earlier = m_place.data + QStringLiteral("/sittings.json");
    if (older > 0) {
        QVERIFY(makeDatabaseFile(m_place.path, tenYearsIn(older)));
        QVERIFY(putFile(earlier, earlierSittingsFile()));
        const qint64 total = queryFile(m_place.path, "SELECT sum(count) FROM knocks");
        before += total;
        after += total;
    } else {
        auto record = open();
        record->setPractices(twoPractices());
        for (int i = 0; i < 7; ++i)
            record->addKnock(nianfo);
        record->flush();
    }
    QCOMPARE(queryAfterRecovery(m_place.path, sql.constData()), before);
    runPeer(args, holdAt);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(queryAfterRecovery(m_place.path, sql.constData()), before);
    QCOMPARE(queryAfterRecovery(m_place.path, "SELECT count(*) FROM pragma_quick_check WHERE quick_check <> 'ok'"), 0);
    runPeer(args, {});
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(queryAfterRecovery(m_place.path, sql.constData()), after);
    if (older > 0) {
        // The earlier sittings, all of them, once: the killed upgrade took none with it.
        QCOMPARE(queryAfterRecovery(m_place.path, "SELECT count(*) FROM sittings"), 2);
        QCOMPARE(fileBytes(earlier), earlierSittingsFile());
    }
}

QTEST_GUILESS_MAIN(TestRecordPractices)
#include "tst_recordpractices.moc"
