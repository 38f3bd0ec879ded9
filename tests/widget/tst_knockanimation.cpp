#include "consolecapture.h"
#include "knockanimation.h"
#include "woodblockview.h"

#include <QTest>

using namespace klb;
using klb::test::ConsoleCapture;

namespace {
// Steps: "r@T" restart at T ms, "h@T" hold at T, "f@T" a frame drawn at T.
struct Step {
    char kind;
    qint64 at;
};
// Splits at blanks and reads each piece by position: "r@60" gives kind 'r', the '@' at index 1 is
// skipped, and the rest is 60. Empty pieces are dropped, so at(0) has a character to read.
QList<Step> parse(const QString& steps)
{
    QList<Step> out;
    for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts))
        out.append({char(step.at(0).unicode()), step.mid(2).toLongLong()});
    return out;
}
} // namespace

class TestKnockAnimation final : public QObject {
    Q_OBJECT

private slots:
    void init() { m_capture.into(&m_lines); }
    void cleanup() { m_capture.release(); }

    void run_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<double>>("offsets"); // drawn offset at each frame
        // A run prints its line when it ends or a restart has cut it short; one halted by a hold
        // prints none.
        QTest::addColumn<int>("triggered");         // "触发了。。。。" lines
        QTest::newRow("nothing before a knock") << "h@0 f@0 f@50 h@60 f@200" << QList<double>{0, 0, 0} << 0;
        QTest::newRow("one run") << "r@0 f@0 f@16 f@50 f@99 f@100 f@116" << QList<double>{0, -1.6, -5, -9.9, 0, 0} << 1;
        QTest::newRow("late frame ends the run") << "r@0 f@10 f@400" << QList<double>{-1, 0} << 1;
        QTest::newRow("restart cuts the run short")
            << "r@0 f@50 r@60 f@60 f@110 f@160" << QList<double>{-5, 0, -5, 0} << 2;
        QTest::newRow("restart after a finished run")
            << "r@0 f@100 r@300 f@316 f@400" << QList<double>{0, -1.6, 0} << 2;
        // The offset falls by 0.1 per ms, so -3 at 30 ms. The hold at 40 ms freezes it at -4, and
        // the frame at 200 still draws that.
        QTest::newRow("hold halts mid-run") << "r@0 f@30 h@40 f@200" << QList<double>{-3, -4} << 0;
    }
    void run()
    {
        QFETCH(QString, steps);
        QFETCH(QList<double>, offsets);
        KnockAnimation animation;
        QList<double> drawn;
        for (const Step& step : parse(steps)) {
            // A kind other than 'r' or 'h' counts as a frame, and frames alone add to the drawn
            // offsets.
            if (step.kind == 'r')
                animation.apply(KnockInstruction::restart, step.at);
            else if (step.kind == 'h')
                animation.apply(KnockInstruction::hold, step.at);
            else {
                animation.advance(step.at);
                drawn << animation.drawnOffset();
            }
        }
        // Checked first, since the loop below indexes both lists by the same i.
        QCOMPARE(drawn.size(), offsets.size());
        for (int i = 0; i < drawn.size(); ++i)
            QVERIFY2(qAbs(drawn[i] - offsets[i]) < 1e-9,
                     qPrintable(QStringLiteral("frame %1: %2").arg(i).arg(drawn[i])));
        QTEST(int(m_lines.count(QStringLiteral("触发了。。。。"))), "triggered");
    }

    // What is painted: the block's top edge moves up by |v| and is back at
    // rest when the run ends; each painting prints v.
    void drawnBlock_data()
    {
        QTest::addColumn<qint64>("frameAt");
        QTest::addColumn<int>("shift");
        QTest::addColumn<QString>("line");
        QTest::newRow("start") << qint64(0) << 0 << "0";
        QTest::newRow("first step") << qint64(WoodblockView::firstStepMs) << -1 << "-0.6";
        QTest::newRow("20 ms") << qint64(20) << -2 << "-2";
        QTest::newRow("50 ms") << qint64(50) << -5 << "-5";
        QTest::newRow("90 ms") << qint64(90) << -9 << "-9";
        QTest::newRow("ended") << qint64(100) << 0 << "-10";
    }
    void drawnBlock()
    {
        QFETCH(qint64, frameAt);
        QFETCH(int, shift);
        qint64 now = 0;
        WoodblockView view;
        view.setClock([&now] { return now; });
        view.resize(200, 200);
        const int restTop = topEdge(view.grab().toImage());
        view.apply(KnockInstruction::restart);
        now = frameAt;
        m_lines.clear();
        const QImage frame = view.grab().toImage();
        QCOMPARE(topEdge(frame) - restTop, shift);
        QFETCH(QString, line);
        QCOMPARE(m_lines.filter(QStringLiteral("触发了")).size(), frameAt >= KnockAnimation::durationMs ? 1 : 0);
        QCOMPARE(m_lines.constLast(), line);
        QCOMPARE(view.isAnimating(), frameAt < KnockAnimation::durationMs);
    }

    // The frame timer runs only while the block can be seen and never past the run's end, drawn or
    // not: a view that is not painted (a hidden window, a copy of the block) must not tick forever.
    void ticksOnlyWhileSeen_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("seen and drawn") << true << true;
        QTest::newRow("seen, never drawn") << true << false;
        QTest::newRow("hidden") << false << true;
    }
    void ticksOnlyWhileSeen()
    {
        QFETCH(bool, shown);
        QFETCH(bool, drawn);
        qint64 now = 0;
        WoodblockView view;
        view.setClock([&now] { return now; });
        view.resize(200, 200);
        view.setUpdatesEnabled(drawn);
        if (shown) {
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
        }
        view.apply(KnockInstruction::restart);
        QCOMPARE(view.isTicking(), shown);
        if (shown) {
            // Hidden in mid-run, the timer stops; shown again, it takes up the same run, as the
            // clock still stands at 0.
            view.hide();
            QVERIFY(!view.isTicking());
            view.show();
            QVERIFY(view.isTicking());
        }
        // The clock jumps to the run's end and the event loop turns until the timer has stopped
        // itself, also where no painting advances the run.
        now = KnockAnimation::durationMs;
        QTRY_VERIFY(!view.isTicking());
        if (shown)
            QVERIFY(!view.isAnimating());
    }

    // The frame drawn at a knock shows the block where it was; the first that moves it is asked for
    // after a short step, not a whole frame, and the frames after it at the usual pace.
    void firstMoveComesSoon()
    {
        qint64 now = 0;
        WoodblockView view;
        view.setClock([&now] { return now; });
        view.resize(200, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.apply(KnockInstruction::restart);
        QVERIFY(view.isTicking());
        QCOMPARE(view.frameStepMs(), WoodblockView::firstStepMs);
        m_lines.clear();
        now = WoodblockView::firstStepMs;
        QTRY_VERIFY(m_lines.contains(QStringLiteral("-0.6")));
        QTRY_COMPARE(view.frameStepMs(), WoodblockView::frameMs);
        QVERIFY(view.isTicking());
    }

private:
    static int topEdge(const QImage& image)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 128)
                    return y;
        return -1;
    }
    QStringList m_lines;
    ConsoleCapture m_capture;
};

QTEST_MAIN(TestKnockAnimation)
#include "tst_knockanimation.moc"
