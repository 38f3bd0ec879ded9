/*
 * Plays one or two computers with SyncFolder objects that keep separate state files but share one
 * real directory, so a change made on one reaches the other through files on disk. The computer()
 * helper builds and joins them; the tests then knock, rename, reset or remove on one and wait for
 * the effect on the other. What comes from the other side arrives while the event loop runs, so it
 * is read with the QTRY macros, which turn the loop until the value fits or time runs out.
 */
#include "fakes.h"
#include "practice.h"
#include "syncedits.h"
#include "syncfolder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace klb;
using klb::test::FakeClock;
using namespace std::chrono_literals;

namespace {

const QDate day(2026, 12, 16);

// A file that is missing or cannot be opened gives empty bytes, which SyncFile::fromJson turns
// down, so a QTRY around it simply goes on waiting.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole file, so no tail of longer earlier bytes is left. A failing check here marks
// the test failed but returns from this helper alone; the caller runs on.
void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestSyncFolder final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // One clock for both computers and the whole run. init() does not set it back, so the hour
    // added in practicesAcross stays for later rows.
    FakeClock m_clock;

    QString folder() const { return m_dir.filePath(QStringLiteral("shared")); }

    // A computer: its own state beside its record, its folder set once its state is read, joined with merit.
    std::unique_ptr<SyncFolder> computer(const QString& machine, qint64 merit = 0)
    {
        auto sync = std::make_unique<SyncFolder>(SyncFolder::Options{machine, machine + QStringLiteral("-host"),
                                                                     m_dir.filePath(machine + QStringLiteral(".json")),
                                                                     10ms, 200ms},
                                                 m_clock);
        // The state may have been read already; the signal would then be past, and waiting for it
        // would run into the timeout.
        if (!sync->isLoaded()) {
            QSignalSpy loaded(sync.get(), &SyncFolder::loaded);
            // QVERIFY returns without a value, which this function cannot do, so it sits in a
            // lambda of its own. After a timeout the test counts as failed, yet the computer is
            // still set up and returned.
            [&] { QVERIFY(loaded.wait()); }();
        }
        sync->setFolder(folder());
        // The tally is empty, so the merit brought along belongs to no day: it shows in meritOf()
        // but not in the counts by day.
        sync->join({{Practice::firstId, Practice::firstName, RecordTally{}, merit}});
        return sync;
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // This takes away the temporary directory itself with the state files in it, and mkpath
        // below makes both levels again. The machine ids are used over and over; state left by an
        // earlier test would count as joined, and the merit given to join() would be ignored.
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(folder()));
    }

    void knocksReachTheOther()
    {
        auto a = computer(QStringLiteral("aaa"), 5);
        auto b = computer(QStringLiteral("bbb"));
        for (int i = 0; i < 3; ++i)
            a->knocked(Practice::firstId, day, 9);
        b->knocked(Practice::firstId, day, 10);
        // A's 5 from joining and 3 knocks, and B's 1, make 9. The -1 stands in for a practice
        // without a merit, so it cannot pass for an expected figure.
        QTRY_COMPARE(b->meritOf(Practice::firstId).value_or(-1), qint64(9));
        QTRY_COMPARE(a->meritOf(Practice::firstId).value_or(-1), qint64(9));
        // B's own knock is left out here: 3 of the day's 4. The list of computers below does
        // include B itself.
        QCOMPARE(b->elsewhere().on(day), qint64(3));
        QCOMPARE(b->computers().size(), std::size_t(2));
        // A reset on one is zero on both, and the knock the reset had not seen stays.
        a->reset(Practice::firstId);
        // A reset shows at once on the computer that made it, so nothing is waited for; B learns
        // of it through the folder.
        QCOMPARE(a->meritOf(Practice::firstId), std::optional<qint64>(0));
        QTRY_COMPARE(b->meritOf(Practice::firstId).value_or(-1), qint64(0));
        b->knocked(Practice::firstId, day, 10);
        QTRY_COMPARE(a->meritOf(Practice::firstId).value_or(-1), qint64(1));
    }

    // Practices between two computers over real files: each row runs the story up to its step, then reads B.
    void practicesAcross_data()
    {
        // The steps add up: a row with 5 also runs 1 to 4. The figures are therefore those left
        // after all steps so far, and changing an early step shifts the rows after it.
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("standing");
        QTest::addColumn<qint64>("elsewhere"); // B's elsewhereOf(id) on the day
        QTest::addColumn<qint64>("merit");
        const QString p1 = QStringLiteral("p1");
        QTest::newRow("made on A, with knocks") << 1 << p1 << "念佛" << false << p1 << qint64(2) << qint64(2);
        QTest::newRow("renamed on A") << 2 << p1 << "念佛堂" << false << p1 << qint64(2) << qint64(2);
        // B's own knock raises the merit from 2 to 3 but is not elsewhere for B, so that column
        // stays 2.
        QTest::newRow("renamed on B after it") << 3 << p1 << "净土" << false << p1 << qint64(2) << qint64(3);
        // Asked by B's id aa, the answer is for the joined practice: A's 1 knock under zz is
        // elsewhere, and with B's own 1 the merit is 2.
        QTest::newRow("one name made on both, the first made stands")
            << 4 << QStringLiteral("aa") << "心经" << false << QStringLiteral("zz") << qint64(1) << qint64(2);
        // Day: A's 2 knocks, 2 more and 1 taken back leave 3. Merit: 3 reset to 0, then 3 back, 2
        // knocked and 1 off give 4.
        QTest::newRow("undone on A: a reset and a knock") << 5 << p1 << "净土" << false << p1 << qint64(3) << qint64(4);
        // Its knocks leave the statistics, as a practice removed here does.
        QTest::newRow("removed on A") << 6 << p1 << "净土" << true << p1 << qint64(0) << qint64(4);
    }
    void practicesAcross()
    {
        QFETCH(int, steps);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(bool, deleted);
        QFETCH(QString, standing);
        QFETCH(qint64, elsewhere);
        QFETCH(qint64, merit);
        const QString p1 = QStringLiteral("p1");
        auto a = computer(QStringLiteral("aaa"));
        auto b = computer(QStringLiteral("bbb"));
        // Returns a copy, or a blank entry without a name when the id is not there yet, so waiting
        // on the name also waits for the practice to arrive.
        const auto seenOn = [](const SyncFolder& c, const QString& of) {
            for (const SyncedCounts::Seen& p : c.practices()) {
                if (p.id == of)
                    return p;
            }
            return SyncedCounts::Seen{};
        };
        const auto nameOn = [&seenOn](const SyncFolder& c, const QString& of) { return seenOn(c, of).name; };
        // Renaming an id that nobody has yet makes the practice.
        a->rename(p1, QStringLiteral("念佛"));
        a->knocked(p1, day, 9);
        a->knocked(p1, day, 9);
        QTRY_COMPARE(b->elsewhereOf(p1).on(day), qint64(2));
        if (steps >= 2) {
            a->rename(p1, QStringLiteral("念佛堂"));
            QTRY_COMPARE(nameOn(*b, p1), QStringLiteral("念佛堂"));
        }
        if (steps >= 3) {
            b->rename(p1, QStringLiteral("净土"));
            b->knocked(p1, day, 10);
            QTRY_COMPARE(nameOn(*a, p1), QStringLiteral("净土"));
            // A must have B's knock before step 5 resets: a reset clears what it has seen, and
            // with this knock unseen B would be left at 1 instead of 0.
            QTRY_COMPARE(a->meritOf(p1).value_or(-1), qint64(3));
        }
        if (steps >= 4) {
            // A's 心经 an hour before B's, under an id that sorts after B's.
            a->rename(QStringLiteral("zz"), QStringLiteral("心经"));
            a->knocked(QStringLiteral("zz"), day, 9);
            // Moves the time on for both computers, so zz is the one made first and stands for
            // both, although aa sorts before it.
            m_clock.at = m_clock.at.addSecs(3600);
            b->rename(QStringLiteral("aa"), QStringLiteral("心经"));
            b->knocked(QStringLiteral("aa"), day, 9);
            QTRY_COMPARE(b->standing(QStringLiteral("aa")), QStringLiteral("zz"));
            QTRY_COMPARE(a->standing(QStringLiteral("aa")), QStringLiteral("zz"));
        }
        if (steps >= 5) {
            // A reset on A undone (its 3 back), then two knocks and the last taken back.
            a->reset(p1);
            QTRY_COMPARE(b->meritOf(p1).value_or(-1), qint64(0));
            a->changeMerit(p1, 3);
            a->knocked(p1, day, 9);
            a->knocked(p1, day, 9);
            // Lowers the day and hour but not the merit, which is why the change of -1 follows as
            // a call of its own.
            a->tookBack(p1, day, 9);
            a->changeMerit(p1, -1);
        }
        if (steps >= 6) {
            a->remove(p1);
            QTRY_VERIFY(seenOn(*b, p1).deleted);
        }
        const SyncedCounts::Seen seen = seenOn(*b, standing);
        // Name, deletion and standing id were settled by the waits in the steps above, so they are
        // compared at once. The counts may still be on their way and are waited for.
        QCOMPARE(seen.name, name);
        QCOMPARE(seen.deleted, deleted);
        QCOMPARE(b->standing(id), standing);
        QTRY_COMPARE(b->elsewhereOf(id).on(day), elsewhere);
        QTRY_COMPARE(b->meritOf(id).value_or(-1), merit);
        QTRY_COMPARE(a->meritOf(id).value_or(-1), merit);
    }

    // A file the app did not write is only read: skipped while unreadable, said once, read again when mended.
    void unreadableFileSkipped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        // Breaks off inside a string, so it is not whole JSON; the next row is whole but has a
        // format above the 1 that is written here.
        QTest::newRow("torn") << QByteArray("{\"app\":\"koulingban\",\"format\":1,\"machine\":\"zz")
                              << int(ErrorKind::damaged);
        QTest::newRow("newer version") << QByteArray("{\"format\":9,\"machine\":\"zzz\",\"practices\":[]}")
                                       << int(ErrorKind::newerVersion);
    }
    void unreadableFileSkipped()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        const QString other = QDir(folder()).filePath(QStringLiteral("koulingban-zzz.json"));
        put(other, bytes);
        auto a = computer(QStringLiteral("aaa"), 2);
        // Has to be in place before the first wait below, or the one change to a problem could be
        // missed in the count.
        QSignalSpy problems(a.get(), &SyncedCounts::problemChanged);
        QTRY_COMPARE(int(a->problem()), kind);
        QCOMPARE(a->problemFile(), QStringLiteral("koulingban-zzz.json"));
        QCOMPARE(a->meritOf(Practice::firstId), std::optional<qint64>(2));
        // Looked at again each time, said once.
        QSignalSpy merges(a.get(), &SyncFolder::merged);
        QVERIFY(merges.wait());
        QVERIFY(merges.wait());
        QCOMPARE(problems.size(), 1);
        QCOMPARE(contents(other), bytes);

        SyncFile mended;
        mended.machine = QStringLiteral("zzz");
        SyncEdits::knock(mended, {}, Practice::firstId, day, 8, 4);
        put(other, mended.toJson());
        // A's own 2 and the mended file's 4.
        QTRY_COMPARE(a->meritOf(Practice::firstId).value_or(-1), qint64(6));
        QCOMPARE(a->problem(), ErrorKind::none);
    }

    // A folder that goes away loses nothing here; when it is back, this computer's file catches up.
    void folderGoneAndBack()
    {
        auto a = computer(QStringLiteral("aaa"));
        const QString mine = QDir(folder()).filePath(SyncFile::fileName(QStringLiteral("aaa")));
        // The file must have been written once, so that removing the folder really takes it away
        // and the later check finds a new one.
        QTRY_VERIFY(QFile::exists(mine));
        QVERIFY(QDir(folder()).removeRecursively());
        a->knocked(Practice::firstId, day, 9);
        a->knocked(Practice::firstId, day, 9);
        QTRY_COMPARE(a->problem(), ErrorKind::folderNotFound);
        QVERIFY(QDir().mkpath(folder()));
        QTRY_COMPARE(a->problem(), ErrorKind::none);
        // The folder can be back before the file is, so a readable file is waited for before the
        // next line looks inside it.
        QTRY_VERIFY(SyncFile::fromJson(contents(mine)).has_value());
        QTRY_COMPARE(SyncFile::fromJson(contents(mine))->find(Practice::firstId)->total, qint64(2));
    }

    // What was knocked is kept beside the record and written at quit, and the next run goes on from it.
    void keptAcrossRuns()
    {
        {
            auto a = computer(QStringLiteral("aaa"), 7);
            // With no folder set, the knock can be kept in the state file alone. The end of the
            // block destroys the object, which is the quit that writes it.
            a->setFolder({});
            a->knocked(Practice::firstId, day, 9);
        }
        auto again = computer(QStringLiteral("aaa"), 100); // joined already: the 100 is not taken
        // The 7 joined with in the first run and the 1 knock. Taking the second join as well would
        // give more than 100.
        QTRY_COMPARE(again->meritOf(Practice::firstId).value_or(-1), qint64(8));
        const auto file = SyncFile::fromJson(contents(QDir(folder()).filePath(QStringLiteral("koulingban-aaa.json"))));
        QVERIFY(file.has_value());
        // Just the knock has a day; the 7 came in with an empty tally.
        QCOMPARE(file->find(Practice::firstId)->knocks.on(day), qint64(1));
    }
};

QTEST_GUILESS_MAIN(TestSyncFolder)
#include "tst_syncfolder.moc"
