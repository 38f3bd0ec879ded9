#include "deferredsound.h"
#include "fakes.h"

#include <QTest>

using namespace klb;
using namespace klb::test;

namespace {

// An output that writes what it is asked into the players' log.
class FakeOutput final : public SoundOutput {
public:
    explicit FakeOutput(std::shared_ptr<SoundLog> log)
        : m_log(std::move(log))
    {
    }
    std::unique_ptr<SoundPlayer> createPlayer() override
    {
        m_log->calls << QStringLiteral("output:player");
        return std::make_unique<FakeSoundPlayer>(m_log);
    }
    void warmUp() override { m_log->calls << QStringLiteral("output:warm"); }
    void onAvailability(AvailabilityHandler) override { m_log->calls << QStringLiteral("output:availability"); }

private:
    std::shared_ptr<SoundLog> m_log;
};

} // namespace

class TestDeferredSound final : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so that counts and log entries never carry
    // over.
    void init()
    {
        m_log = std::make_shared<SoundLog>();
        m_loads = 0;
    }

    // The knock screen's two players as it sets them up, then the first frame, or a knock before it.
    void handsOnWhatWasAsked_data()
    {
        QTest::addColumn<bool>("knockFirst");
        QTest::addColumn<QStringList>("expected");
        // What the load itself must produce: for each waiting player in order of creation, a real
        // one followed by its settings. The loop entry has no name before its colon because
        // looping is handed on ahead of the source.
        const QStringList attached{
            QStringLiteral("output:player"),    QStringLiteral("knock:source"), QStringLiteral("knock:volume 40"),
            QStringLiteral("output:player"),    QStringLiteral(":loop"),        QStringLiteral("mantra:source"),
            QStringLiteral("mantra:volume 70"),
        };
        QTest::newRow("first frame, then a knock")
            << false << attached + QStringList{QStringLiteral("output:warm"), QStringLiteral("knock:play")};
        // The knock's play is what triggers the load here, so it must come right after the
        // settings, and before the warm-up asked for later.
        QTest::newRow("a knock before the first frame")
            << true << attached + QStringList{QStringLiteral("knock:play"), QStringLiteral("output:warm")};
    }
    void handsOnWhatWasAsked()
    {
        QFETCH(bool, knockFirst);
        QFETCH(QStringList, expected);
        DeferredSound sound(loader());
        std::unique_ptr<SoundPlayer> knock = sound.createPlayer();
        std::unique_ptr<SoundPlayer> mantra = sound.createPlayer();
        knock->setSource(QStringLiteral("music/knock.mp3"));
        knock->setVolume(40);
        mantra->setLooping(true);
        mantra->setSource(QStringLiteral("music/mantra.mp3"));
        mantra->setVolume(70);
        mantra->stop(); // nothing sounds yet: nothing to hand on
        // Creating and setting up players, and even stopping one, must not load anything.
        QCOMPARE(m_loads, 0);
        if (knockFirst) {
            knock->play();
            sound.warmUp();
        } else {
            sound.warmUp();
            knock->play();
        }
        QCOMPARE(m_log->calls, expected);
        QCOMPARE(m_loads, 1);
        // From here on calls go straight through: a second warmUp reaches the output again but
        // does not load it again.
        sound.warmUp();
        mantra->play();
        QCOMPARE(m_loads, 1);
        // Looks only at what was logged after the part already compared.
        QCOMPARE(m_log->calls.mid(expected.size()),
                 (QStringList{QStringLiteral("output:warm"), QStringLiteral("mantra:play")}));
        // Made after the load: the output's own.
        sound.createPlayer()->setSource(QStringLiteral("music/bell.mp3"));
        QCOMPARE(m_log->calls.mid(expected.size() + 2),
                 (QStringList{QStringLiteral("output:player"), QStringLiteral("bell:source")}));
    }

    // No output to be had: silent, asked for once, and players made before or after are safe to use.
    void withoutAnOutput()
    {
        // A loader that finds nothing returns null, but still counts the attempt.
        DeferredSound sound([this] {
            ++m_loads;
            return std::unique_ptr<SoundOutput>();
        });
        std::unique_ptr<SoundPlayer> before = sound.createPlayer();
        before->setSource(QStringLiteral("music/knock.mp3"));
        // This play makes the one attempt to load. The calls after it must not try again, which
        // the count of 1 below confirms.
        before->play();
        sound.warmUp();
        std::unique_ptr<SoundPlayer> after = sound.createPlayer();
        after->play();
        before->play();
        QCOMPARE(m_loads, 1);
        QVERIFY(m_log->calls.isEmpty());
        // Both outlive their stand-in.
        std::unique_ptr<DeferredSound> gone =
            std::make_unique<DeferredSound>([] { return std::unique_ptr<SoundOutput>(); });
        gone->warmUp();
        std::unique_ptr<SoundPlayer> late = gone->createPlayer();
        gone.reset();
        late->play();
        late.reset();
    }

    // Who follows the output hears what the loaded one says; one that cannot be loaded is unavailable,
    // said at the load or, when asked after it, at once.
    void availability()
    {
        QList<bool> heard;
        const auto follow = [&heard](bool available) { heard << available; };
        FakeSoundOutput* loaded = nullptr;
        DeferredSound sound([&loaded]() -> std::unique_ptr<SoundOutput> {
            auto output = std::make_unique<FakeSoundOutput>();
            loaded = output.get();
            return output;
        });
        sound.onAvailability(follow);
        sound.warmUp();
        QVERIFY(loaded);
        loaded->report(false);
        loaded->report(true);
        QCOMPARE(heard, (QList<bool>{false, true}));

        heard.clear();
        DeferredSound none([] { return std::unique_ptr<SoundOutput>(); });
        none.onAvailability(follow);
        QVERIFY(heard.isEmpty());
        none.warmUp();
        QCOMPARE(heard, (QList<bool>{false}));
        none.onAvailability(follow);
        QCOMPARE(heard, (QList<bool>{false, false}));
    }

    // A player gone before the load, and players that outlive the output's stand-in.
    void lifetimes()
    {
        std::unique_ptr<SoundPlayer> outlives;
        std::unique_ptr<SoundPlayer> waiting;
        {
            DeferredSound sound(loader());
            // The player is a temporary and is destroyed at the end of this statement, so the load
            // must neither make a real player for it nor touch the one that has gone.
            sound.createPlayer()->setSource(QStringLiteral("music/gone.mp3"));
            waiting = sound.createPlayer();
            sound.warmUp();
            outlives = sound.createPlayer();
            // One for the waiting player at the load and one for the player made after it; the
            // destroyed one would have made it three.
            QCOMPARE(m_log->count(QStringLiteral("output:player")), 2);
        }
        {
            DeferredSound sound(loader());
            std::unique_ptr<SoundPlayer> neverLoaded = sound.createPlayer();
            // Swaps the two: the attached player from the first block is destroyed at the end of
            // this one, and the player that was never attached lives on in waiting.
            waiting.swap(neverLoaded);
        }
        waiting->play(); // its stand-in has gone before any load
        outlives->play();
        // Only the first block loaded. Playing a player whose DeferredSound has gone must not
        // start a load.
        QCOMPARE(m_loads, 1);
        QCOMPARE(m_log->count(QStringLiteral("gone:source")), 0);
    }

private:
    DeferredSound::Loader loader()
    {
        // Reads m_log when the load happens and not when the loader is made, and captures this, so
        // it may only be called while the test object lives.
        return [this] {
            ++m_loads;
            return std::unique_ptr<SoundOutput>(std::make_unique<FakeOutput>(m_log));
        };
    }

    std::shared_ptr<SoundLog> m_log;
    int m_loads = 0;
};

QTEST_GUILESS_MAIN(TestDeferredSound)
#include "tst_deferredsound.moc"
