// A practice, a rename or a removal learnt from the sync folder, kept in this computer's own record: with the
// folder gone, the practice stays here with the knocks and merit made here.
#include "fakes.h"
#include "practicebook.h"
#include "practicekeeper.h"
#include "recordfixtures.h"
#include "settings.h"
#include "sqliterecord.h"
#include "syncedrecord.h"

#include <QTest>

#include <memory>

using namespace klb;
using namespace klb::test;

namespace {

const QString nianfo = QStringLiteral("a0-made-elsewhere");

} // namespace

class TestSyncedPractices final : public QObject {
    Q_OBJECT

private slots:
    void init() { m_place.make(); }
    void cleanup() { m_place.remove(); }

    void keptHere_data()
    {
        QTest::addColumn<QString>("then");     // what the folder says after the knocks
        QTest::addColumn<QString>("nameHere"); // 念佛's name with the folder gone; empty: gone too
        QTest::addColumn<qint64>("meritHere");
        QTest::addColumn<qint64>("knocksHere");
        QTest::newRow("made elsewhere") << QString() << QStringLiteral("念佛") << qint64(2) << qint64(2);
        QTest::newRow("renamed elsewhere")
            << QStringLiteral("rename") << QStringLiteral("阿弥陀佛") << qint64(2) << qint64(2);
        QTest::newRow("deleted elsewhere") << QStringLiteral("delete") << QString() << qint64(0) << qint64(0);
    }
    void keptHere()
    {
        QFETCH(QString, then);
        QFETCH(QString, nameHere);
        QFETCH(qint64, meritHere);
        QFETCH(qint64, knocksHere);
        MemorySettingsStore file;
        Settings settings(file);
        FakeSyncedCounts synced;
        {
            auto record = open();
            SyncedRecord syncedRecord(*record, synced);
            PracticeBook book;
            PracticeKeeper keeper(book, syncedRecord, settings);
            QCOMPARE(book.count(), 1);
            synced.folder = {{Practice::firstId, Practice::firstName, false}, {nianfo, QStringLiteral("念佛"), false}};
            synced.announce();
            QCOMPARE(book.count(), 2);
            syncedRecord.addKnock(nianfo);
            syncedRecord.addKnock(nianfo);
            QCOMPARE(synced.knocks, 2);
            if (then == QStringLiteral("rename")) {
                synced.folder[1].name = QStringLiteral("阿弥陀佛");
                synced.announce();
                QCOMPARE(book.find(nianfo)->name, QStringLiteral("阿弥陀佛"));
            } else if (then == QStringLiteral("delete")) {
                synced.folder[1].deleted = true;
                synced.announce();
                QVERIFY(book.find(nianfo) == nullptr);
            }
            // Nothing learnt from the folder goes back to it as this computer's own.
            QCOMPARE(synced.renames, QStringList());
            QCOMPARE(synced.removes, QStringList());
            record->flush();
        }
        // The folder gone: this computer's record alone.
        auto record = open();
        PracticeBook book;
        PracticeKeeper keeper(book, *record, settings);
        const Practice* kept = book.find(nianfo);
        QCOMPARE(kept != nullptr, !nameHere.isEmpty());
        if (kept != nullptr)
            QCOMPARE(kept->name, nameHere);
        QCOMPARE(record->meritOf(nianfo), meritHere);
        QCOMPARE(record->tallyOf(nianfo).on(m_clock.at.date()), knocksHere);
    }

    // Made here as b before the computers met, and found by the folder to be the older a0 of the same name:
    // b's knocks and merit move to a0 here, and nothing of them is lost with the folder gone.
    void joinedToTheOlder()
    {
        const QString b = QStringLiteral("b-made-here");
        {
            auto record = open();
            record->setPractices(
                {Practice{Practice::firstId, Practice::firstName}, Practice{b, QStringLiteral("念佛")}});
            for (int i = 0; i < 3; ++i)
                record->addKnock(b);
            record->flush();
        }
        MemorySettingsStore file;
        Settings settings(file);
        FakeSyncedCounts synced;
        {
            auto record = open();
            SyncedRecord syncedRecord(*record, synced);
            PracticeBook book;
            PracticeKeeper keeper(book, syncedRecord, settings);
            QCOMPARE(book.count(), 2);
            synced.folder = {{Practice::firstId, Practice::firstName, false},
                             {nianfo, QStringLiteral("念佛"), false},
                             {b, QStringLiteral("念佛"), false}};
            synced.standsFor[b] = nianfo;
            synced.announce();
            QCOMPARE(book.count(), 2);
            QVERIFY(book.find(nianfo) != nullptr);
            // The book's next write of its list.
            syncedRecord.setPractices(syncedRecord.practices());
            record->flush();
        }
        auto record = open();
        PracticeBook book;
        PracticeKeeper keeper(book, *record, settings);
        QCOMPARE(book.count(), 2);
        QVERIFY(book.find(b) == nullptr);
        QVERIFY(book.find(nianfo) != nullptr);
        QCOMPARE(book.find(nianfo)->name, QStringLiteral("念佛"));
        QCOMPARE(record->meritOf(nianfo), 3);
        QCOMPARE(record->tallyOf(nianfo).on(m_clock.at.date()), 3);
        QCOMPARE(record->tally().total(), 3);
    }

private:
    std::unique_ptr<SqliteRecord> open()
    {
        auto record = std::make_unique<SqliteRecord>(m_place.path, m_clock);
        record->start();
        if (!QTest::qWaitFor([&] { return record->isLoaded() || record->health() != StoreHealth::ok; }, 30000))
            qWarning("the record was never read");
        return record;
    }

    RecordPlace m_place;
    FakeClock m_clock;
};

QTEST_GUILESS_MAIN(TestSyncedPractices)
#include "tst_syncedpractices.moc"
