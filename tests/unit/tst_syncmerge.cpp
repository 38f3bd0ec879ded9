/*
 * Checks SyncMerge and SyncEdits in memory, with no folder and with wall times given by hand. Each
 * Computer edits its own SyncFile by the light of what it last merged, and meet() stands for the
 * moment the others' files arrive. The rows of merge_data() act out a story and store the files as
 * JSON bytes at that point, so later steps in a block do not alter rows already added. merge()
 * parses those bytes, leaves out the unreadable ones, and merges the rest in both orders. The last
 * tests cover the JSON round trip and the file names.
 */
#include "practice.h"
#include "syncedits.h"
#include "syncmerge.h"

#include <QTest>

using namespace klb;

namespace {

const QDate day1(2026, 12, 1);
// Milliseconds, to set wall times apart from t0.
constexpr qint64 hourMs = 3600 * 1000;
constexpr qint64 t0 = 1'800'000'000'000; // a wall time in 2027

// One computer as it runs: its own file, and what it last merged of everyone's.
struct Computer {
    // Holds what this computer did itself; the others' knocks are not added to it.
    SyncFile file;
    // As old as the last meet(). What the others did since is unknown to the edits, and that gap
    // is what the rows about racing resets and renames are made of.
    SyncMerged merged;

    explicit Computer(const QString& machine)
    {
        file.machine = machine;
        file.machineName = machine + QStringLiteral("-host");
        file.changedMs = t0;
    }
    // Returns the computer so that steps can be chained in the order they happen. The merged view
    // goes along because a knock on an id that another one stands for is counted under the
    // standing id.
    Computer& knock(qint64 n, const QString& id = Practice::firstId, QDate day = day1, int hour = 7)
    {
        SyncEdits::knock(file, merged, id, day, hour, n);
        return *this;
    }
    // Reads the others' files as a sync tool has brought them.
    Computer& meet(const std::vector<const Computer*>& others)
    {
        // The own file takes part as well, and the result replaces the earlier view, so whoever is
        // not listed here drops out of it.
        std::vector<SyncFile> files{file};
        for (const Computer* other : others)
            files.push_back(other->file);
        merged = SyncMerge::merge(files);
        // Must follow the merge, as it works from the fresh view.
        SyncEdits::adopt(file, merged);
        return *this;
    }
    // The wall time is handed in, so two computers can have clocks that disagree.
    Computer& reset(qint64 wallMs, const QString& id = Practice::firstId)
    {
        SyncEdits::reset(file, merged, id, wallMs);
        return *this;
    }
    // An undo's change of the merit, and a knock out of its day and hour.
    Computer& changeMerit(qint64 by, const QString& id = Practice::firstId)
    {
        // Leaves days and hours alone. A rise is added to the file's total; a fall is noted in
        // takenBack by the numbers of the knocks it takes off, counted along the total, which
        // itself stays.
        SyncEdits::changeMerit(file, merged, id, by);
        return *this;
    }
    // Needs both edits: the first lowers the day and hour, the second the merit. With one of them
    // missing, merit and knocks would drift apart by one.
    Computer& takeBack(const QString& id = Practice::firstId, QDate day = day1, int hour = 7)
    {
        SyncEdits::takeBack(file, merged, id, day, hour);
        return changeMerit(-1, id);
    }
    Computer& create(const QString& id, const QString& name, qint64 wallMs)
    {
        // A reference into this computer's file, so the two values set below are what bytes()
        // writes. The creation time is set by hand because it decides which of two practices with
        // one name stands.
        SyncPractice& p = SyncEdits::entry(file, merged, id);
        p.name = name;
        p.createdMs = wallMs;
        return *this;
    }
    // The file as it is now; a conflict copy is made by keeping these bytes and knocking on.
    QByteArray bytes() const { return file.toJson(); }
};

// Relies on the writer putting out format 1 without spaces. If the text is not found the bytes
// come back unchanged, the file is read after all, and the row fails on its count of skipped
// files.
QByteArray withFormat(QByteArray bytes, int format)
{
    return bytes.replace("\"format\":1", "\"format\":" + QByteArray::number(format));
}

} // namespace

class TestSyncMerge final : public QObject {
    Q_OBJECT

private slots:
    void merge_data()
    {
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("merit");
        // Unlike the merit, this is untouched by resets, so the two columns differ in rows with a
        // reset that is not undone.
        QTest::addColumn<qint64>("knocks"); // on every day, every computer's
        // A null name means the row does not check it.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<int>("unreadable");
        const QString gongde = Practice::firstId;
        const QString first = Practice::firstName;

        {
            Computer a(QStringLiteral("aaa")), b(QStringLiteral("bbb"));
            a.knock(3);
            b.knock(5, gongde, day1.addDays(1), 22);
            QTest::newRow("two computers knocking") << QList<QByteArray>{a.bytes(), b.bytes()} << gongde << qint64(8)
                                                    << qint64(8) << QString() << false << 0;
        }
        {
            // A resets having seen B's 5; B knocks 4 more that the reset had not seen.
            Computer a(QStringLiteral("aaa")), b(QStringLiteral("bbb"));
            a.knock(10);
            b.knock(5);
            a.meet({&b}).reset(t0);
            b.knock(4);
            // The reset noted 10 for A and 5 for B. B's total is now 9, so 9 - 5 = 4 count, while
            // the days keep all 10 + 9 = 19.
            QTest::newRow("a reset racing knocks") << QList<QByteArray>{a.bytes(), b.bytes()} << gongde << qint64(4)
                                                   << qint64(19) << QString() << false << 0;
            // A's total becomes 12, which B sees before it resets. A's one knock after that makes
            // 13, and 13 - 12 = 1 is the merit; the days hold 13 + 9 = 22.
            a.knock(2);
            b.meet({&a}).reset(t0 + 1);
            a.knock(1);
            QTest::newRow("a reset after the other's reset") << QList<QByteArray>{a.bytes(), b.bytes()} << gongde
                                                             << qint64(1) << qint64(22) << QString() << false << 0;
        }
        {
            // Each reset raises the counter above what it saw: B's later reset wins though its clock is an hour
            // behind A's.
            Computer a(QStringLiteral("aaa")), b(QStringLiteral("bbb"));
            a.knock(10).reset(t0);
            b.meet({&a}).knock(6).meet({&a}).reset(t0 - hourMs);
            // B's reset noted 10 for A and 6 for B, so 2 and 3 count and the merit is 5. If the
            // clocks decided, A's reset would win, which knew nothing of B, and the merit would be
            // 2 + 9 = 11.
            a.meet({&b}).knock(2);
            b.knock(3);
            QTest::newRow("a clock an hour off") << QList<QByteArray>{a.bytes(), b.bytes()} << gongde << qint64(5)
                                                 << qint64(21) << QString() << false << 0;
        }
        {
            Computer a(QStringLiteral("aaa")), b(QStringLiteral("bbb"));
            a.create(QStringLiteral("p1"), QStringLiteral("念佛"), t0).knock(2, QStringLiteral("p1"));
            // B has to know p1 before it renames it. After this neither sees the other's rename,
            // so the two are level and the clock decides.
            b.meet({&a});
            SyncEdits::rename(a.file, a.merged, QStringLiteral("p1"), QStringLiteral("念佛一"), t0 + 5 * hourMs);
            SyncEdits::rename(b.file, b.merged, QStringLiteral("p1"), QStringLiteral("念佛二"), t0 + 6 * hourMs);
            QTest::newRow("renames on both at once: the later clock")
                << QList<QByteArray>{a.bytes(), b.bytes()} << QStringLiteral("p1") << qint64(2) << qint64(2)
                << QStringLiteral("念佛二") << false << 0;
            a.meet({&b});
            // The time is hours before both earlier renames, but A has seen B's name by now, and a
            // change made on top of another wins whatever the clock says.
            SyncEdits::rename(a.file, a.merged, QStringLiteral("p1"), QStringLiteral("念佛三"), t0 + 1);
            QTest::newRow("a rename after seeing the other's, on a slow clock")
                << QList<QByteArray>{a.bytes(), b.bytes()} << QStringLiteral("p1") << qint64(2) << qint64(2)
                << QStringLiteral("念佛三") << false << 0;
        }
        {
            // Syncthing kept an older B beside the newer one: each day keeps the larger figure.
            Computer a(QStringLiteral("aaa")), b(QStringLiteral("bbb"));
            a.knock(1);
            b.knock(7, gongde, day1.addDays(-1));
            // Kept before the next knocks, so this copy has the 7 of the day before and not the 2
            // of day1.
            const QByteArray older = b.bytes();
            b.knock(2);
            // Both copies carry the machine id bbb and so are not added up: B counts 7 + 2 = 9,
            // with A's 1 that is 10. Adding the copy would give 17.
            QTest::newRow("a conflict copy") << QList<QByteArray>{a.bytes(), b.bytes(), older} << gongde << qint64(10)
                                             << qint64(10) << QString() << false << 0;
            // The same machine again with 9 on the earlier day. The larger of 7 and 9 plus the 2
            // of day1 and A's 1 make 12 knocks. The total is 9 in both copies, so the merit stays
            // 9 + 1 = 10.
            Computer stale(QStringLiteral("bbb"));
            stale.knock(9, gongde, day1.addDays(-1));
            // Hours keep their larger figure too: 7 o'clock's 9 of the stale copy.
            QTest::newRow("a conflict copy with a larger day")
                << QList<QByteArray>{a.bytes(), b.bytes(), stale.bytes()} << gongde << qint64(10) << qint64(12)
                << QString() << false << 0;
        }
        {
            Computer a(QStringLiteral("aaa")), b(QStringLiteral("bbb"));
            a.knock(4);
            b.knock(6);
            const QByteArray whole = b.bytes();
            // Half a file is left out as a whole: A's 4 remain, and nothing is rescued from the
            // part that could be read.
            QTest::newRow("a truncated file") << QList<QByteArray>{a.bytes(), whole.left(whole.size() / 2)} << gongde
                                              << qint64(4) << qint64(4) << QString() << false << 1;
            QTest::newRow("an empty file") << QList<QByteArray>{a.bytes(), QByteArray()} << gongde << qint64(4)
                                           << qint64(4) << QString() << false << 1;
            QTest::newRow("a newer version's file") << QList<QByteArray>{a.bytes(), withFormat(whole, 2)} << gongde
                                                    << qint64(4) << qint64(4) << QString() << false << 1;
            QByteArray extra = whole;
            // One unknown field goes inside a practice and the next at the top of the file, one
            // nested and one plain; the merit is still 4 + 6 = 10.
            extra.replace("\"total\":", "\"mood\":{\"calm\":[1,2]},\"total\":");
            extra.replace("\"machine\":", "\"colour\":\"red\",\"machine\":");
            QTest::newRow("unknown fields are left")
                << QList<QByteArray>{a.bytes(), extra} << gongde << qint64(10) << qint64(10) << QString() << false << 0;
            QByteArray negative = whole;
            // Also depends on the exact text of the JSON. One impossible number makes the whole
            // file unreadable, not just the practice it is in.
            negative.replace("\"total\":6", "\"total\":-6");
            QTest::newRow("a negative total") << QList<QByteArray>{a.bytes(), negative} << gongde << qint64(4)
                                              << qint64(4) << QString() << false << 1;
        }
        {
            // Made apart before they met: the older id stands for both, and B's later knocks go to it.
            Computer a(QStringLiteral("aaa")), b(QStringLiteral("bbb"));
            a.create(QStringLiteral("a-p"), QStringLiteral("Nianfo"), t0).knock(3, QStringLiteral("a-p"));
            // Full-width capitals against plain mixed case: names are matched without regard to
            // width or case, so these are one practice.
            b.create(QStringLiteral("b-p"), QStringLiteral("ＮＩＡＮＦＯ"), t0 + hourMs);
            b.knock(4, QStringLiteral("b-p"));
            b.meet({&a}).knock(1, QStringLiteral("b-p"));
            // Asked by the id that gave way, the answer is the joined practice under its older
            // name: 3 + 4 + 1 = 8.
            QTest::newRow("one name made on two computers")
                << QList<QByteArray>{a.bytes(), b.bytes()} << QStringLiteral("b-p") << qint64(8) << qint64(8)
                << QStringLiteral("Nianfo") << false << 0;
            // Given by the id that gave way, the reset still clears both parts: the 8 so far go
            // and A's next 2 count. The days keep all 10.
            b.reset(t0 + 2 * hourMs, QStringLiteral("b-p"));
            a.knock(2, QStringLiteral("a-p"));
            QTest::newRow("one name on two computers, reset")
                << QList<QByteArray>{a.bytes(), b.bytes()} << QStringLiteral("a-p") << qint64(2) << qint64(10)
                << QStringLiteral("Nianfo") << false << 0;
        }
        {
            // A resets having seen 15 of both, B knocks 4 it had not seen, A knocks 2 and undoes the reset: 15 back,
            // on top of the 6 since, on both.
            Computer a(QStringLiteral("aaa")), b(QStringLiteral("bbb"));
            a.knock(10);
            b.knock(5);
            a.meet({&b}).reset(t0);
            b.knock(4);
            a.knock(2).changeMerit(15);
            // B's 4 and A's 2 since the reset plus the 15 put back make 21. The 15 are in no day;
            // that the days also come to 12 + 9 = 21 is a coincidence of the numbers.
            QTest::newRow("a reset undone") << QList<QByteArray>{a.bytes(), b.bytes()} << gongde << qint64(21)
                                            << qint64(21) << QString() << false << 0;
            // B's file from before it saw the undo, and a copy of A's from before it: the undo stands.
            Computer older(QStringLiteral("aaa"));
            older.file = a.file;
            // Turns the copy into A's file just before the undo, which had raised the total by 15.
            // Of two copies of one machine the larger total counts, so the older one cannot cancel
            // the undo.
            older.file.find(gongde)->total -= 15;
            QTest::newRow("a reset undone, beside a copy from before the undo")
                << QList<QByteArray>{a.bytes(), b.bytes(), older.bytes()} << gongde << qint64(21) << qint64(21)
                << QString() << false << 0;
            // B resets after seeing the undo: zero again, then what was knocked since.
            b.meet({&a}).reset(t0 + 1);
            a.knock(1);
            // B's reset noted A's total with the 15 in it, so the undo is cleared along with the
            // knocks and just the last 1 is left.
            QTest::newRow("a reset undone, then reset on the other")
                << QList<QByteArray>{a.bytes(), b.bytes()} << gongde << qint64(1) << qint64(22) << QString() << false
                << 0;
        }
        {
            // The last knock taken back: one lower in the merit, the day and the hour.
            Computer a(QStringLiteral("aaa")), b(QStringLiteral("bbb"));
            a.knock(3).takeBack();
            b.knock(2);
            QTest::newRow("a knock taken back") << QList<QByteArray>{a.bytes(), b.bytes()} << gongde << qint64(4)
                                                << qint64(4) << QString() << false << 0;
            QByteArray past = a.bytes();
            // A knocked three times, so the third is the highest that can be taken back. A fourth
            // makes the file unreadable, and B's 2 are all that counts.
            past.replace("\"takenBack\":[3]", "\"takenBack\":[4]");
            QTest::newRow("a take-back past the total")
                << QList<QByteArray>{past, b.bytes()} << gongde << qint64(2) << qint64(2) << QString() << false << 1;
            // B reset having seen A's third knock, which A then takes back: the reset already took it out of
            // the merit, so A's next knock still counts.
            Computer c(QStringLiteral("ccc")), d(QStringLiteral("ddd"));
            c.knock(3);
            d.meet({&c}).reset(t0);
            c.takeBack().knock(1);
            // The reset noted 3 for C, and the knock taken back is number 3, already covered by
            // it. C's next knock is number 4, so the merit is 1; taking the third off again would
            // make it 0. The days have 3 - 1 + 1 = 3.
            QTest::newRow("a knock taken back that a reset elsewhere had seen")
                << QList<QByteArray>{c.bytes(), d.bytes()} << gongde << qint64(1) << qint64(3) << QString() << false
                << 0;
            // The copy from before the take-back does not put the knock back.
            Computer before(QStringLiteral("aaa"));
            before.knock(3);
            // Days and hours keep the larger figure of the two copies, so A has 3 there again and
            // the knocks are 3 + 2 = 5. The note of the knock taken back outlives the older copy,
            // so the merit is 2 + 2 = 4.
            QTest::newRow("a knock taken back, beside a copy from before it: out of the merit still")
                << QList<QByteArray>{a.bytes(), b.bytes(), before.bytes()} << gongde << qint64(4) << qint64(5)
                << QString() << false << 0;
        }
        {
            Computer a(QStringLiteral("aaa")), b(QStringLiteral("bbb"));
            a.create(QStringLiteral("p1"), QStringLiteral("礼拜"), t0).knock(3, QStringLiteral("p1"));
            b.meet({&a}).knock(2, QStringLiteral("p1"));
            // B has not seen the removal when it knocks 5 more. Those knocks are counted, 3 + 2 +
            // 5 = 10, but do not bring the practice back, and its name is kept.
            SyncEdits::remove(a.file, a.merged, QStringLiteral("p1"));
            b.knock(5, QStringLiteral("p1"));
            QTest::newRow("a delete stays deleted") << QList<QByteArray>{a.bytes(), b.bytes()} << QStringLiteral("p1")
                                                    << qint64(10) << qint64(10) << QStringLiteral("礼拜") << true << 0;
        }
        {
            // Ten computers, ten years each, three knocks a day.
            QList<QByteArray> files;
            for (int m = 0; m < 10; ++m) {
                Computer c(QStringLiteral("machine%1").arg(m));
                // The hour runs through 0 to 23 with the day, so all hours get knocks.
                for (int d = 0; d < 3653; ++d)
                    c.knock(3, gongde, QDate(2017, 1, 1).addDays(d), d % 24);
                files << c.bytes();
            }
            QTest::newRow("10 computers × 10 years")
                << files << gongde << qint64(10 * 3653 * 3) << qint64(10 * 3653 * 3) << QString() << false << 0;
        }
    }
    void merge()
    {
        QFETCH(QList<QByteArray>, files);
        QFETCH(QString, id);
        QFETCH(qint64, merit);
        QFETCH(qint64, knocks);
        QFETCH(QString, name);
        QFETCH(bool, deleted);
        QFETCH(int, unreadable);
        std::vector<SyncFile> read;
        int skipped = 0;
        for (const QByteArray& bytes : files) {
            // An unreadable file is counted and left out, as it must not stop the others from
            // being merged.
            if (auto file = SyncFile::fromJson(bytes))
                read.push_back(*file);
            else
                ++skipped;
        }
        QCOMPARE(skipped, unreadable);
        // Whatever order the files come in.
        for (int turn = 0; turn < 2; ++turn) {
            const SyncMerged merged = SyncMerge::merge(read);
            const SyncMerged::Practice* practice = merged.find(id);
            // Also holds for an id that gave way to another. The check ends the test before the
            // pointer is used.
            QVERIFY(practice != nullptr);
            QCOMPARE(practice->merit, merit);
            QCOMPARE(practice->knocks.total(), knocks);
            qint64 hours = 0;
            for (const qint64 h : practice->knocks.hours)
                hours += h;
            // The stale copy has its 9 at the same hour as the newer copy's 7 and 2. The larger
            // figure for that hour is 9, with A's 1 that is 10, while the days, which differ, come
            // to 12.
            QCOMPARE(hours, QByteArray(QTest::currentDataTag()).contains("larger day") ? qint64(10) : knocks);
            if (!name.isNull())
                QCOMPARE(practice->name, name);
            QCOMPARE(practice->deleted, deleted);
            // The second turn merges the same files last to first and must give the same figures;
            // with three files the two copies of one machine also swap places.
            std::reverse(read.begin(), read.end());
        }
    }

    void roundTrip()
    {
        SyncFile file;
        file.machine = QStringLiteral("m-1_x");
        file.machineName = QStringLiteral("书房");
        // Empty, as on a computer that has met nobody. The reset below still notes this computer's
        // own knocks, which it takes from the file.
        SyncMerged none;
        SyncEdits::knock(file, none, Practice::firstId, day1, 23, 5);
        SyncEdits::reset(file, none, Practice::firstId, t0);
        SyncEdits::changeMerit(file, none, Practice::firstId, -2);
        const auto back = SyncFile::fromJson(file.toJson());
        QVERIFY(back.has_value());
        // Compares the text, so a field lost in reading, or written in another order the second
        // time, shows up here.
        QCOMPARE(back->toJson(), file.toJson());
        // Taking 2 off a total of 5 notes knocks 4 and 5, listed from low to high.
        QCOMPARE(back->practices.at(0).takenBack, (std::vector<qint64>{4, 5}));
        QCOMPARE(back->practices.at(0).resets.at(0).seen.at(file.machine), qint64(5));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sync");
        QTest::addColumn<bool>("conflict");
        QTest::newRow("own") << QStringLiteral("koulingban-abc.json") << true << false;
        // A conflict copy still counts as a sync file, since it may hold figures the plain file
        // lacks.
        QTest::newRow("syncthing") << QStringLiteral("koulingban-abc.sync-conflict-20270103-101010-ABCDEFG.json")
                                   << true << true;
        QTest::newRow("dropbox") << QStringLiteral("koulingban-abc (Bob's conflicted copy 2027-01-03).json") << true
                                 << true;
        // The right name is in the middle, but the start and the end are not right, so a file
        // still being brought over is not read.
        QTest::newRow("a temporary file") << QStringLiteral(".syncthing.koulingban-abc.json.tmp") << false << false;
        QTest::newRow("another app's") << QStringLiteral("notes.json") << false << false;
    }
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, sync);
        QFETCH(bool, conflict);
        QCOMPARE(SyncFile::isSyncFileName(name), sync);
        QCOMPARE(SyncFile::isConflictCopyName(name), conflict);
    }
};

QTEST_GUILESS_MAIN(TestSyncMerge)
#include "tst_syncmerge.moc"
