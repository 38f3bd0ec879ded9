/*
 * Checks the arithmetic that splits a running count of knocks into rounds of a given size, and
 * whether a count, or a step from one count to another, completes a round. Both tests are tables
 * of plain numbers with no shared state.
 */
#include "rounds.h"

#include <QTest>

using namespace klb;

class TestRounds final : public QObject {
    Q_OBJECT

private slots:
    void position_data()
    {
        QTest::addColumn<qint64>("knocks");
        QTest::addColumn<int>("size");
        QTest::addColumn<qint64>("round");
        QTest::addColumn<qint64>("inRound");
        QTest::addColumn<bool>("completed");
        QTest::newRow("none yet") << qint64(0) << 108 << qint64(1) << qint64(0) << false;
        QTest::newRow("first") << qint64(1) << 108 << qint64(1) << qint64(1) << false;
        QTest::newRow("107") << qint64(107) << 108 << qint64(1) << qint64(107) << false;
        // The knock that fills a round still belongs to it: 108 is place 108 of round 1, not place
        // 0 of round 2. Place 0 is left for no knocks at all and for rounds turned off.
        QTest::newRow("108 fills the round") << qint64(108) << 108 << qint64(1) << qint64(108) << true;
        QTest::newRow("109 opens the next") << qint64(109) << 108 << qint64(2) << qint64(1) << false;
        QTest::newRow("216") << qint64(216) << 108 << qint64(2) << qint64(108) << true;
        QTest::newRow("rounds of one") << qint64(5) << 1 << qint64(5) << qint64(1) << true;
        // Three full rounds take 3 * 27 = 81 knocks, and 100 - 81 = 19 are in the fourth.
        QTest::newRow("27 after 100") << qint64(100) << 27 << qint64(4) << qint64(19) << false;
        QTest::newRow("largest round") << qint64(10000) << 10000 << qint64(1) << qint64(10000) << true;
        // A size of 0 turns rounds off: the count no longer matters, and nothing is completed.
        QTest::newRow("rounds off") << qint64(108) << 0 << qint64(1) << qint64(0) << false;
    }
    void position()
    {
        QFETCH(qint64, knocks);
        QFETCH(int, size);
        QFETCH(qint64, round);
        QFETCH(qint64, inRound);
        QFETCH(bool, completed);
        const Rounds::Position at = Rounds::at(knocks, size);
        QCOMPARE(at.round, round);
        QCOMPARE(at.inRound, inRound);
        QCOMPARE(Rounds::completed(knocks, size), completed);
    }

    // Knocks counted before the day's figure was read, told at once when it comes.
    void completedBetween_data()
    {
        QTest::addColumn<qint64>("before");
        QTest::addColumn<qint64>("after");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("completed");
        QTest::newRow("107 then 1") << qint64(107) << qint64(108) << 108 << true;
        QTest::newRow("50 then 3") << qint64(50) << qint64(53) << 108 << false;
        QTest::newRow("0 then 108") << qint64(0) << qint64(108) << 108 << true;
        QTest::newRow("108 then 1 is the next round") << qint64(108) << qint64(109) << 108 << false;
        // Passes both 108 and 216, yet the answer is a single true, not a number of rounds.
        QTest::newRow("two rounds at once") << qint64(100) << qint64(300) << 108 << true;
        QTest::newRow("no knocks") << qint64(108) << qint64(108) << 108 << false;
        QTest::newRow("rounds off") << qint64(0) << qint64(200) << 0 << false;
    }
    void completedBetween()
    {
        QFETCH(qint64, before);
        QFETCH(qint64, after);
        QFETCH(int, size);
        QTEST(Rounds::completed(before, after, size), "completed");
    }
};

QTEST_GUILESS_MAIN(TestRounds)
#include "tst_rounds.moc"
