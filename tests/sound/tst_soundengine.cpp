#include "audioengine.h"
#include "buildconfig.h"
#include "console.h"
#include "pcmcache.h"
#include "pcmfile.h"
#include "pcmresample.h"
#include "sinkrecorder.h"
#include "sounddecoder.h"
#include "soundserver.h"
#include "soundshelf.h"
#include "testsounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <optional>
#include <pulse/volume.h>
#include <sys/stat.h>
#include <unistd.h>

// Under AddressSanitizer or ThreadSanitizer their allocator's count of the bytes allocated and not
// yet freed (sanitizer/allocator_interface.h, which GCC does not install).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KLB_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KLB_SANITIZED_ALLOCATOR 1
#endif
#endif
#ifdef KLB_SANITIZED_ALLOCATOR
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace klb;

namespace {

const QString Knock = QStringLiteral("music/qorvane.mp3");
const QString Mantra = QStringLiteral("music/the_great_compassion_mantra.mp3");
const QString Bell = QStringLiteral("music/bell.mp3");
constexpr int Rate = SinkRecorder::Rate;

using Rec = SinkRecorder;

// Frame positions as milliseconds, for a failure's message.
QString frameList(const QList<qint64>& frames)
{
    QStringList ms;
    for (const qint64 f : frames)
        ms.append(QString::number(f * 1000 / Rate));
    return ms.join(QLatin1Char(' '));
}

// ---- the child process: plays through whatever PULSE_SERVER names -------------------------------

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Once the last sound has rung out, a voice may stay ready a few seconds (on PipeWire, so that the
// next knock changes nothing on the server); within a few more the engine is idle.
void waitForIdle(const AudioEngine& engine)
{
    QElapsedTimer waited;
    waited.start();
    wait(800);
    while (!engine.isIdle() && waited.elapsed() < 6000)
        wait(50);
}

// What this process holds in memory of its own, in bytes: its anonymous resident pages, as a flood
// would grow them. The sanitizers keep what is freed for a while and shadow what is touched, so under
// them it is what is allocated and not yet freed.
qint64 ownMemory()
{
#ifdef KLB_SANITIZED_ALLOCATOR
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
#endif
}

// The loop's kept decode in dir, once it is there and handed to the audio thread; empty if none came.
QString keptIn(const QString& dir)
{
    QElapsedTimer waited;
    waited.start();
    QStringList kept;
    while (kept.isEmpty() && waited.elapsed() < 10000) {
        wait(20);
        kept = QDir(dir).entryList({QStringLiteral("*.pcm")}, QDir::Files);
    }
    if (kept.isEmpty())
        return {};
    wait(200);
    return QDir(dir).filePath(kept.first());
}

int child(const QStringList& args)
{
    const QString mode = args.value(0);
    // "kept DIR [cut|fifo]" and "loop DIR": the loop decoded into a cache folder first, as the app does.
    const bool keeps = mode == QLatin1String("kept") || (mode == QLatin1String("loop") && args.size() > 1);
    AudioEngine engine(keeps ? args.value(1) : QString());
    auto knock = engine.createPlayer();
    knock->setSource(Knock);
    auto mantra = engine.createPlayer();
    mantra->setLooping(true);
    mantra->setSource(Mantra);

    if (mode == QLatin1String("knocks")) {
        const int count = args.value(1).toInt();
        const int intervalMs = args.value(2).toInt();
        engine.warmUp();
        wait(1000);
        for (int i = 0; i < count; ++i) {
            const qint64 before = Rec::now();
            knock->play();
            const qint64 after = Rec::now();
            Console::line(QStringLiteral("play %1 %2").arg(before).arg(after - before));
            if (i + 1 < count)
                wait(intervalMs);
        }
        waitForIdle(engine);
        Console::line(QStringLiteral("idle %1").arg(engine.isIdle()));
        return 0;
    }
    if (mode == QLatin1String("flood")) {
        // A knock to bring every road in, then count knocks at once, as a peer on the bus might send.
        const int count = args.value(1).toInt();
        engine.warmUp();
        wait(1000);
        knock->play();
        waitForIdle(engine);
        const qint64 before = ownMemory();
        for (int i = 0; i < count; ++i)
            knock->play();
        QElapsedTimer waited;
        waited.start();
        waitForIdle(engine);
        while (!engine.isIdle() && waited.elapsed() < 60000)
            wait(100);
        Console::line(QStringLiteral("grown %1 %2").arg(before).arg(ownMemory() - before));
        Console::line(QStringLiteral("idle %1").arg(engine.isIdle()));
        return 0;
    }
    if (mode == QLatin1String("bell")) {
        // A knock alone, a knock that fills a round with the bell, a knock alone while it rings.
        auto bell = engine.createPlayer();
        bell->setSource(Bell);
        engine.warmUp();
        wait(1000);
        for (int i = 0; i < 3; ++i) {
            Console::line(QStringLiteral("play %1 0").arg(Rec::now()));
            knock->play();
            if (i == 1)
                bell->play();
            // The last knock after the bell has rung out.
            wait(i == 1 ? 3000 : 1000);
        }
        waitForIdle(engine);
        Console::line(QStringLiteral("idle %1").arg(engine.isIdle()));
        return 0;
    }
    if (mode == QLatin1String("switch-chant")) {
        // The chant, then the user's own chosen while it plays, as 设置 applies it: a new source and a play.
        engine.warmUp();
        wait(1000);
        Console::line(QStringLiteral("play %1 0").arg(Rec::now()));
        mantra->play();
        wait(1500);
        Console::line(QStringLiteral("switch %1").arg(Rec::now()));
        mantra->setSource(args.value(1));
        mantra->play();
        wait(3000);
        mantra->stop();
        Console::line(QStringLiteral("stop %1").arg(Rec::now()));
        waitForIdle(engine);
        Console::line(QStringLiteral("idle %1").arg(engine.isIdle()));
        return 0;
    }
    if (mode == QLatin1String("own")) {
        // The user's own knock, by its kept copy's path, twice.
        knock->setSource(args.value(1));
        engine.warmUp();
        wait(1000);
        for (int i = 0; i < 2; ++i) {
            Console::line(QStringLiteral("play %1 0").arg(Rec::now()));
            knock->play();
            wait(700);
        }
        waitForIdle(engine);
        Console::line(QStringLiteral("idle %1").arg(engine.isIdle()));
        return 0;
    }
    if (mode == QLatin1String("volume")) {
        // A knock at the normal level, one at 50 %, and the chant at 0 % between them.
        engine.warmUp();
        wait(1000);
        knock->play();
        wait(600);
        knock->setVolume(50);
        mantra->setVolume(0);
        mantra->play();
        wait(1200);
        knock->play();
        wait(800);
        mantra->stop();
        wait(300);
        return 0;
    }
    if (mode == QLatin1String("kept")) {
        if (args.value(2) == QLatin1String("fifo")) {
            // A FIFO where the kept chant goes: opened to be read, it would wait for a writer for ever.
            const QString name = QStringLiteral("the_great_compassion_mantra-%1.pcm")
                                     .arg(PcmCache::hashOf(SoundDecoder::asset(Mantra)), 16, 16, QLatin1Char('0'));
            if (!QDir().mkpath(args.value(1)) ||
                ::mkfifo(QFile::encodeName(QDir(args.value(1)).filePath(name)).constData(), 0600) != 0)
                return 4;
        }
        engine.warmUp();
        const QString kept = keptIn(args.value(1));
        if (kept.isEmpty())
            return 3;
        Console::line(QStringLiteral("play %1 0").arg(Rec::now()));
        mantra->play();
        wait(700);
        if (args.value(2) == QLatin1String("cut")) {
            // Cut behind the player's back, past what it has read: the next read finds it short.
            QFile file(kept);
            if (!file.open(QIODevice::ReadWrite) || !file.resize(PcmFile::HeaderBytes + 4 * Rate))
                return 4;
            Console::line(QStringLiteral("cut %1").arg(Rec::now()));
        }
        wait(2300);
        mantra->stop();
        wait(500);
        return 0;
    }
    if (mode == QLatin1String("loop")) {
        engine.warmUp();
        // "loop DIR now": played at once, so the kept decode comes while it is being decoded.
        const bool now = args.value(2) == QLatin1String("now");
        if (!now)
            wait(500);
        if (keeps && !now && keptIn(args.value(1)).isEmpty())
            return 3;
        Console::line(QStringLiteral("play %1 0").arg(Rec::now()));
        mantra->play();
        knock->play();
        wait(2500);
        Console::line(QStringLiteral("stop %1").arg(Rec::now()));
        mantra->stop();
        wait(1000);
        Console::line(QStringLiteral("idle %1").arg(engine.isIdle()));
        return 0;
    }
    if (mode == QLatin1String("stop-knock")) {
        // As the knock screen does: a stop, and a click on the woodblock a millisecond later.
        engine.warmUp();
        wait(500);
        knock->play();
        mantra->play();
        wait(2000);
        knock->stop();
        mantra->stop();
        const qint64 stoppedAt = Rec::now();
        QThread::usleep(1000);
        Console::line(QStringLiteral("play %1 0").arg(Rec::now()));
        knock->play();
        mantra->play();
        Console::line(QStringLiteral("stop %1").arg(stoppedAt));
        wait(1500);
        return 0;
    }
    if (mode == QLatin1String("fade-kill")) {
        // Stops the mantra when told, then knocks on until its input closes.
        engine.warmUp();
        wait(500);
        mantra->play();
        knock->play();
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, &engine, [&] {
            knock->play();
            Console::line(QStringLiteral("play %1 0").arg(Rec::now()));
        });
        QSocketNotifier input(0, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &engine, [&] {
            char command = 0;
            if (::read(0, &command, 1) != 1) {
                input.setEnabled(false);
                QCoreApplication::quit();
                return;
            }
            mantra->stop();
            Console::line(QStringLiteral("stop %1").arg(Rec::now()));
            beat.start(200);
        });
        return QCoreApplication::exec();
    }
    if (mode == QLatin1String("restart")) {
        // Knocks on until told to stop by the parent closing our input.
        engine.warmUp();
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, &engine, [&] {
            knock->play();
            Console::line(QStringLiteral("play %1 0").arg(Rec::now()));
        });
        beat.start(200);
        QSocketNotifier eof(0, QSocketNotifier::Read);
        QObject::connect(&eof, &QSocketNotifier::activated, &engine, [] { QCoreApplication::quit(); });
        return QCoreApplication::exec();
    }
    if (mode == QLatin1String("mixer")) {
        engine.warmUp();
        wait(500);
        mantra->play();
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, &engine, [&] { knock->play(); });
        beat.start(50);
        QSocketNotifier eof(0, QSocketNotifier::Read);
        QObject::connect(&eof, &QSocketNotifier::activated, &engine, [] { QCoreApplication::quit(); });
        return QCoreApplication::exec();
    }
    if (mode == QLatin1String("silent")) {
        auto broken = engine.createPlayer();
        broken->setSource(QStringLiteral("music/no-such-sound.mp3"));
        engine.warmUp();
        qint64 slowest = 0;
        for (int i = 0; i < 20; ++i) {
            const qint64 before = Rec::now();
            knock->play();
            mantra->play();
            broken->play();
            slowest = std::max(slowest, Rec::now() - before);
        }
        knock->stop();
        mantra->stop();
        Console::line(QStringLiteral("slowest %1").arg(slowest));
        // The retries that the plays asked for end by themselves.
        QElapsedTimer waited;
        waited.start();
        while (!engine.isIdle() && waited.elapsed() < 5000)
            wait(50);
        Console::line(QStringLiteral("idle %1").arg(engine.isIdle()));
        return 0;
    }
    return 2;
}

// ---- the parent: a private sound server and a recording of its sink ------------------------------

struct ChildRun {
    int exitCode = -1;
    QStringList lines;
    QList<qint64> playTimes;
    QList<qint64> callNs;
    qint64 stoppedAt = 0;
};

void parse(ChildRun& run, const QByteArray& output)
{
    run.lines = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : std::as_const(run.lines)) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.value(0) == QLatin1String("play")) {
            run.playTimes.append(parts.value(1).toLongLong());
            run.callNs.append(parts.value(2).toLongLong());
        } else if (parts.value(0) == QLatin1String("stop")) {
            run.stoppedAt = parts.value(1).toLongLong();
        }
    }
}

void childEnvironment(QProcess& process, const QString& server)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server);
    process.setProcessEnvironment(env);
}

// The loudest the recording gets within a window after each onset, as a share of the first's.
QList<double> levelsOf(const QByteArray& pcm, const QList<qint64>& onsets)
{
    QList<double> levels;
    for (qint64 at : onsets)
        levels.append(Rec::peak(pcm, at, at + Rate / 50));
    return levels;
}

// How a stopped sound ends: the loudness of its last millisecond against the loudest of the tenth
// of a second before its fade. A cut keeps it; a fade brings it near nothing, however the chant
// swells in between.
struct Ending {
    qint64 end = 0; // the frame after the last one heard
    double last = 0;
    double before = 0;
};

Ending endingOf(const QByteArray& pcm, qint64 from)
{
    Ending e;
    const qint64 frames = pcm.size() / 4;
    for (qint64 i = frames - 1; i >= from; --i) {
        if (std::abs(Rec::sample(pcm, i, 0)) > 1e-3 || std::abs(Rec::sample(pcm, i, 1)) > 1e-3) {
            e.end = i + 1;
            break;
        }
    }
    e.last = Rec::peak(pcm, std::max<qint64>(0, e.end - Rate / 1000), e.end);
    e.before = Rec::peak(pcm, std::max<qint64>(0, e.end - Rate * 115 / 1000), std::max<qint64>(0, e.end - Rate / 50));
    return e;
}

ChildRun runChild(const QString& server, const QStringList& args)
{
    QProcess process;
    childEnvironment(process, server);
    process.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
    ChildRun run;
    QElapsedTimer waited;
    waited.start();
    while (process.state() != QProcess::NotRunning && waited.elapsed() < 60000)
        QTest::qWait(10);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    parse(run, process.readAllStandardOutput());
    return run;
}

// A child mode that runs on while the test works its server, its output gathered as it comes.
class LiveChild final {
public:
    LiveChild(const QString& server, const QString& mode)
    {
        childEnvironment(m_process, server);
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode});
    }

    QProcess& process() { return m_process; }

    // Its lines so far that start with prefix.
    QStringList lines(const QString& prefix)
    {
        m_output += m_process.readAllStandardOutput();
        return QString::fromUtf8(m_output)
            .split(QLatin1Char('\n'))
            .filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix)));
    }

    // Its input closed, it ends by itself with 0.
    bool finishes()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// A child's run in a private server of its own, its sink recorded from the first sound on.
struct RecordedRun {
    SoundServer server;
    std::optional<SinkRecorder> recorder;
    ChildRun run;
};

// False if the server or the recording never came up. The recording goes on tailMs after the child.
bool recordChild(RecordedRun& r, const QStringList& args, int tailMs = 0)
{
    if (!r.server.start())
        return false;
    r.recorder.emplace(r.server.address());
    if (!r.recorder->waitForSound())
        return false;
    r.run = runChild(r.server.address(), args);
    if (tailMs > 0)
        QTest::qWait(tailMs);
    r.recorder->finish();
    return true;
}

} // namespace

class TestSoundEngine final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void decodesAssets_data();
    void decodesAssets();
    void knockIsShortWithAnInstantAttack();
    void bellRingsOut();
    void mantraLoopsWithoutAJump();
    void streamingDecodeLoopsAsTheWhole();
    void refusesBrokenInput_data();
    void refusesBrokenInput();
    void knocksAllReachTheServer_data();
    void knocksAllReachTheServer();
    void floodOfKnocksLeavesNoMemory();
    void bellWithItsKnock();
    void ownKnockAtTheSink();
    void ownChantTakesOver();
    void volumesAtTheSink();
    void loopPlaysAndStopsWithoutAClick_data();
    void loopPlaysAndStopsWithoutAClick();
    void loopFromItsKeptDecode_data();
    void loopFromItsKeptDecode();
    void knockRightAfterAStop();
    void mixerShowsTheApp();
    void soundReturnsWithTheServer();
    void serverKilledMidFade();
    void silentWithoutAServer();
};

void TestSoundEngine::initTestCase()
{
    qInfo().noquote() << "sound server:" << SoundServer::name(SoundServer::fromEnvironment());
}

void TestSoundEngine::decodesAssets_data()
{
    QTest::addColumn<QString>("asset");
    QTest::addColumn<double>("minSeconds");
    QTest::addColumn<double>("maxSeconds");
    QTest::newRow("knock") << Knock << 0.05 << 0.2;
    QTest::newRow("mantra") << Mantra << 20.0 << 60.0;
    QTest::newRow("bell") << Bell << 2.3 << 3.0;
}

void TestSoundEngine::decodesAssets()
{
    QFETCH(QString, asset);
    QFETCH(double, minSeconds);
    QFETCH(double, maxSeconds);
    const SoundDecoder::Result sound = SoundDecoder::decodeAsset(asset);
    QVERIFY2(sound.ok(), qPrintable(sound.error));
    QCOMPARE(sound.rate, Rate);
    const double seconds = double(sound.frames()) / Rate;
    QVERIFY2(seconds >= minSeconds && seconds <= maxSeconds, qPrintable(QString::number(seconds)));
    QVERIFY(Rec::peak(sound.pcm, 0, sound.frames()) > 0.2);
}

void TestSoundEngine::knockIsShortWithAnInstantAttack()
{
    const SoundDecoder::Result knock = SoundDecoder::decodeAsset(Knock);
    QVERIFY(knock.ok());
    const double loudest = Rec::peak(knock.pcm, 0, knock.frames());
    // No encoder delay left in front: loud within the first millisecond, and it rings out to nothing.
    QVERIFY(Rec::peak(knock.pcm, 0, Rate / 1000) > 0.5 * loudest);
    QVERIFY(std::abs(Rec::sample(knock.pcm, 0, 0)) > 0.1 * loudest);
    QVERIFY(Rec::peak(knock.pcm, knock.frames() - 48, knock.frames()) < 0.02 * loudest);
}

// The bell rings on for about 2.5 s and dies away to nothing: loud at the strike, quieter each half second.
void TestSoundEngine::bellRingsOut()
{
    const SoundDecoder::Result bell = SoundDecoder::decodeAsset(Bell);
    QVERIFY(bell.ok());
    const double loudest = Rec::peak(bell.pcm, 0, bell.frames());
    QVERIFY(Rec::peak(bell.pcm, 0, Rate / 50) > 0.5 * loudest);
    const double atOne = Rec::peak(bell.pcm, Rate, Rate + Rate / 10);
    QVERIFY2(atOne > 0.05 * loudest && atOne < 0.6 * loudest, qPrintable(QString::number(atOne / loudest)));
    QVERIFY(Rec::peak(bell.pcm, 2 * Rate, 2 * Rate + Rate / 10) > 0.005 * loudest);
    QVERIFY(Rec::peak(bell.pcm, bell.frames() - 48, bell.frames()) < 0.02 * loudest);
}

void TestSoundEngine::mantraLoopsWithoutAJump()
{
    const SoundDecoder::Result mantra = SoundDecoder::decodeAsset(Mantra);
    QVERIFY(mantra.ok());
    const qint64 n = mantra.frames();
    const double loudest = Rec::peak(mantra.pcm, 0, n);
    for (int c = 0; c < 2; ++c) {
        // The step from the last sample to the first is no bigger than the steps just around it.
        double around = 0;
        for (qint64 i = 1; i < 480; ++i) {
            around = std::max(around, std::abs(Rec::sample(mantra.pcm, i, c) - Rec::sample(mantra.pcm, i - 1, c)));
            around =
                std::max(around, std::abs(Rec::sample(mantra.pcm, n - i, c) - Rec::sample(mantra.pcm, n - i - 1, c)));
        }
        const double seam = std::abs(Rec::sample(mantra.pcm, 0, c) - Rec::sample(mantra.pcm, n - 1, c));
        QVERIFY2(seam <= 1.5 * around && seam < 0.05 * loudest,
                 qPrintable(QStringLiteral("seam %1, around %2").arg(seam).arg(around)));
        // Sound goes on through the seam: the loop is not faded out and in.
        QVERIFY(Rec::peak(mantra.pcm, 0, 480) > 0.1 * loudest);
        QVERIFY(Rec::peak(mantra.pcm, n - 480, n) > 0.1 * loudest);
    }
}

// The loop as it plays: decoded in small pieces of odd sizes, round twice; the same samples as the
// whole sound decoded at once, each time round, so the seam is the one checked above.
void TestSoundEngine::streamingDecodeLoopsAsTheWhole()
{
    const SoundDecoder::Result whole = SoundDecoder::decodeAsset(Mantra);
    QVERIFY(whole.ok());
    SoundDecoder decoder(SoundDecoder::asset(Mantra));
    QByteArray played;
    char piece[4100];
    int rounds = 0;
    while (rounds < 2) {
        const qsizetype got = decoder.read(piece, 1000 + 4 * (played.size() % 700));
        if (got == 0) {
            decoder.rewind();
            ++rounds;
            continue;
        }
        played.append(piece, got);
    }
    QVERIFY2(decoder.error().isEmpty(), qPrintable(decoder.error()));
    QCOMPARE(decoder.rate(), Rate);
    QCOMPARE(played.size(), 2 * whole.pcm.size());
    QVERIFY(played.first(whole.pcm.size()) == whole.pcm);
    QVERIFY(played.last(whole.pcm.size()) == whole.pcm);
}

void TestSoundEngine::refusesBrokenInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("this is not a sound at all\n").repeated(200);
    QTest::newRow("zeros") << QByteArray(8192, '\0');
    QFile knock(QStringLiteral(":/assets/") + Knock);
    QVERIFY(knock.open(QIODevice::ReadOnly));
    // The first frame holds only the encoder's tag, no sound.
    QTest::newRow("tag only") << knock.read(300);
}

void TestSoundEngine::refusesBrokenInput()
{
    QFETCH(QByteArray, bytes);
    const SoundDecoder::Result result = SoundDecoder::decode(bytes);
    QVERIFY(!result.ok());
    QVERIFY(result.pcm.isEmpty());
    QCOMPARE(result.frames(), 0);

    const SoundDecoder::Result missing = SoundDecoder::decodeAsset(QStringLiteral("music/no-such-sound.mp3"));
    QVERIFY(!missing.ok());
}

void TestSoundEngine::knocksAllReachTheServer_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<bool>("levelsCompare"); // each rings out before the next
    QTest::newRow("two, 50 ms apart") << 2 << 50 << false;
    QTest::newRow("eight, 0.3 s apart") << 8 << 300 << true;
    QTest::newRow("twenty at 20 a second") << 20 << 50 << false;
}

void TestSoundEngine::knocksAllReachTheServer()
{
    QFETCH(int, count);
    QFETCH(int, intervalMs);
    QFETCH(bool, levelsCompare);
    if (!SoundServer::available())
        QSKIP("needs the sound server and parec");
    RecordedRun recorded;
    QVERIFY(
        recordChild(recorded, {QStringLiteral("knocks"), QString::number(count), QString::number(intervalMs)}, 100));
    const ChildRun& run = recorded.run;
    const SinkRecorder& recorder = *recorded.recorder;
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.playTimes.size(), count);
    QVERIFY2(run.lines.contains(QStringLiteral("idle 1")), qPrintable(run.lines.join(QLatin1Char('\n'))));

    const QList<qint64> heard = Rec::onsets(recorder.pcm());
    if (heard.size() != count) {
        QStringList at, played;
        for (const qint64 f : heard)
            at << QString::number(double(recorder.timeOf(f) - run.playTimes.first()) / 1e6, 'f', 1);
        for (const qint64 t : run.playTimes)
            played << QString::number(double(t - run.playTimes.first()) / 1e6, 'f', 1);
        qInfo().noquote() << "heard at" << at.join(QLatin1Char(' ')) << "ms; played at" << played.join(QLatin1Char(' '))
                          << "ms; recording frames" << frameList(heard);
    }
    QCOMPARE(heard.size(), count);
    QStringList report;
    for (int i = 0; i < count; ++i) {
        const double latencyMs = double(recorder.timeOf(heard[i]) - run.playTimes[i]) / 1e6;
        report << QStringLiteral("%1 ms (play() %2 us)").arg(latencyMs, 0, 'f', 1).arg(run.callNs[i] / 1000);
    }
    qInfo().noquote() << "play() to the sink monitor, as parec saw it:" << report.join(QStringLiteral(", "));
    if (!levelsCompare)
        return;
    // No knock more than 3 dB below the middle one: none starts late into its sound or quieter. One
    // may show louder: a null sink hands its monitor a stretch it renders again after a rewind (a
    // stream corking or connecting) a second time, over the start of a knock.
    const QList<double> levels = levelsOf(recorder.pcm(), heard);
    QList<double> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    const double middle = sorted.at(sorted.size() / 2);
    QStringList shown;
    for (double level : levels)
        shown << QString::number(level / middle, 'f', 2);
    for (double level : levels)
        QVERIFY2(level >= middle / std::sqrt(2.0),
                 qPrintable(QStringLiteral("levels against the middle one: ") + shown.join(u' ')));
}

// Ten thousand knocks at once, as a peer on the session bus could send them: each is a request to
// play the one decoded knock, not a copy of it, so once they have played the process is as big as
// before (within 2 MiB: what the allocator keeps of the requests themselves).
void TestSoundEngine::floodOfKnocksLeavesNoMemory()
{
    if (!SoundServer::available())
        QSKIP("needs the sound server and parec");
    SoundServer server;
    QVERIFY(server.start());
    const ChildRun run = runChild(server.address(), {QStringLiteral("flood"), QStringLiteral("10000")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.lines.contains(QStringLiteral("idle 1")), qPrintable(run.lines.join(QLatin1Char('\n'))));
    const QStringList grown = run.lines.filter(QRegularExpression(QStringLiteral("^grown ")));
    QCOMPARE(grown.size(), 1);
    const QStringList figures = grown.first().split(QLatin1Char(' '));
    QVERIFY(figures.value(1).toLongLong() > 0);
    const qint64 growth = figures.value(2).toLongLong();
    qInfo("after 10000 knocks at once: %.2f MiB more than before", double(growth) / (1 << 20));
    QVERIFY2(growth < 2 * (1 << 20), qPrintable(QStringLiteral("%1 bytes more").arg(growth)));
}

// The bell with the knock it goes with, heard once and only there, and every knock around it heard.
void TestSoundEngine::bellWithItsKnock()
{
    if (!SoundServer::available())
        QSKIP("needs the sound server and parec");
    RecordedRun recorded;
    QVERIFY(recordChild(recorded, {QStringLiteral("bell")}, 100));
    const ChildRun& run = recorded.run;
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.lines.contains(QStringLiteral("idle 1")), qPrintable(run.lines.join(QLatin1Char('\n'))));
    QCOMPARE(run.playTimes.size(), 3);
    const SinkRecorder& recorder = *recorded.recorder;
    // Every knock heard where it was played. (A sink rewound as a stream starts may hand its monitor a
    // stretch twice, which can show as one onset more.)
    const QList<qint64> heard = Rec::onsets(recorder.pcm());
    for (const qint64 played : run.playTimes) {
        const qint64 at = recorder.frameAt(played);
        QVERIFY2(std::any_of(heard.begin(), heard.end(),
                             [at](qint64 onset) { return onset >= at - Rate / 100 && onset < at + Rate / 10; }),
                 qPrintable(QStringLiteral("no knock heard at frame %1").arg(at)));
    }
    // Its ring from 0.3 s on, past the knock that covers its start.
    const QByteArray bell = SoundDecoder::decodeAsset(Bell).pcm;
    const QByteArray ring = bell.mid(qsizetype(Rate) * 3 / 10 * SoundDecoder::BytesPerFrame);
    QList<double> found;
    for (const qint64 played : run.playTimes) {
        const qint64 from = recorder.frameAt(played) + Rate / 4;
        found << recorder.likeness(ring, from, from + Rate / 4);
    }
    QVERIFY2(found[1] > 0.8 && found[0] < 0.3 && found[2] < 0.3,
             qPrintable(QStringLiteral("likeness to the bell after each knock: %1 %2 %3")
                            .arg(found[0], 0, 'f', 2)
                            .arg(found[1], 0, 'f', 2)
                            .arg(found[2], 0, 'f', 2)));
}

// A knock the user picked (a 44.1 kHz FLAC, its original gone once it is kept) is what the sink hears at
// each knock, brought to the voices' rate, and the built-in knock is not.
void TestSoundEngine::ownKnockAtTheSink()
{
    if (!SoundServer::available())
        QSKIP("needs the sound server and parec");
    QTemporaryDir home;
    const QString original = home.filePath(QStringLiteral("我的木鱼.flac"));
    QVERIFY(TestSounds::write(original, TestSounds::Kind::flac, 0.3, 44100, 1, 1000));
    SoundShelf shelf(home.filePath(QStringLiteral("sounds")));
    QSignalSpy taken(&shelf, &SoundFiles::taken);
    shelf.take(SoundUse::knock, original);
    QVERIFY(taken.wait(20000));
    const auto verdict = taken.at(0).at(2).value<SoundVerdict>();
    QVERIFY(verdict.ok());
    QVERIFY(QFile::remove(original));

    RecordedRun recorded;
    QVERIFY(recordChild(recorded, {QStringLiteral("own"), verdict.kept}, 100));
    const ChildRun& run = recorded.run;
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.lines.contains(QStringLiteral("idle 1")), qPrintable(run.lines.join(QLatin1Char('\n'))));
    QCOMPARE(run.playTimes.size(), 2);
    QFile copy(verdict.kept);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    const SoundDecoder::Result own = SoundDecoder::decode(copy.readAll());
    QVERIFY(own.ok());
    const QByteArray heardAs = pcmresample::convert(own.pcm, own.rate, Rate);
    const QByteArray builtIn = SoundDecoder::decodeAsset(Knock).pcm;
    const SinkRecorder& recorder = *recorded.recorder;
    for (const qint64 played : run.playTimes) {
        const qint64 at = recorder.frameAt(played);
        const double mine = recorder.likeness(heardAs, at - Rate / 100, at + Rate / 4);
        const double theirs = recorder.likeness(builtIn, at - Rate / 100, at + Rate / 4);
        QVERIFY2(mine > 0.8 && theirs < 0.5,
                 qPrintable(QStringLiteral("likeness to the own knock %1, to the built-in %2").arg(mine).arg(theirs)));
    }
}

// A chant of the user's chosen while the built-in one plays: that one fades out and the new one plays
// from its start, at its own rate (44.1 kHz), and the built-in one is heard no more.
void TestSoundEngine::ownChantTakesOver()
{
    if (!SoundServer::available())
        QSKIP("needs the sound server and parec");
    QTemporaryDir home;
    const QString own = home.filePath(QStringLiteral("chant-00000000000000aa-经.wav"));
    QVERIFY(TestSounds::write(own, TestSounds::Kind::wav, 4.0, 44100, 2, 660));
    RecordedRun recorded;
    QVERIFY(recordChild(recorded, {QStringLiteral("switch-chant"), own}, 100));
    const ChildRun& run = recorded.run;
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.lines.contains(QStringLiteral("idle 1")), qPrintable(run.lines.join(QLatin1Char('\n'))));
    const QStringList switched = run.lines.filter(QRegularExpression(QStringLiteral("^switch ")));
    QCOMPARE(switched.size(), 1);
    const SinkRecorder& recorder = *recorded.recorder;
    const qint64 at = recorder.frameAt(switched.first().section(u' ', 1).toLongLong());
    const QByteArray mantra = SoundDecoder::decodeAsset(Mantra).pcm;
    const auto piece = [](const QByteArray& pcm, int ms) {
        return pcm.mid(qsizetype(ms) * Rate / 1000 * 4, Rate / 10 * 4);
    };
    // The built-in chant before, the own one from half a second after (past the fade and the new stream).
    const qint64 start = recorder.frameAt(run.playTimes.value(0));
    QVERIFY(recorder.bestMatch(piece(mantra, 300), start, start + Rate).likeness > 0.95);
    const SoundDecoder::Result tone = SoundDecoder::decode([&own] {
        QFile file(own);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }());
    QVERIFY(tone.ok());
    const QByteArray heardAs = pcmresample::convert(tone.pcm, tone.rate, Rate);
    for (int ms = 500; ms <= 2500; ms += 500) {
        const qint64 from = at + qint64(ms) * Rate / 1000;
        const double mine = recorder.bestMatch(piece(heardAs, 1000), from, from + Rate / 10).likeness;
        const double theirs = recorder.bestMatch(piece(mantra, 1500 + ms), from - Rate / 5, from + Rate / 5).likeness;
        QVERIFY2(mine > 0.9 && theirs < 0.5,
                 qPrintable(QStringLiteral("%1 ms after the switch: likeness to the own chant %2, to the built-in %3")
                                .arg(ms)
                                .arg(mine)
                                .arg(theirs)));
    }
}

// At the sink: the knock at 50 % is where the server's volume curve puts 50 % (the cube of it, as
// PulseAudio and PipeWire map a volume to a level), and the chant at 0 % is silence while it plays.
void TestSoundEngine::volumesAtTheSink()
{
    if (!SoundServer::available())
        QSKIP("needs the sound server and parec");
    RecordedRun recorded;
    QVERIFY(recordChild(recorded, {QStringLiteral("volume")}, 100));
    QCOMPARE(recorded.run.exitCode, 0);
    const QByteArray& pcm = recorded.recorder->pcm();
    // The first knock at full level; the second, some 18 dB down, is below what onsets() looks for:
    // it is the first sound after the first knock has rung out.
    const QList<qint64> loud = Rec::onsets(pcm);
    QCOMPARE(loud.size(), 1);
    const qint64 knockFrames = Rate * 15 / 100;
    const qint64 frames = recorded.recorder->frames();
    qint64 second = loud[0] + 2 * knockFrames;
    while (second < frames && Rec::peak(pcm, second, second + 1) <= 0.01)
        ++second;
    QVERIFY2(second < frames, "the knock at 50 % was not heard");
    // Nothing between them, though the chant plays there at 0 %, for over a second.
    QVERIFY2(double(second - loud[0]) / Rate > 1.5, qPrintable(QString::number(double(second - loud[0]) / Rate)));
    // By the energy of each whole knock: a peak depends on where its onset was found.
    const auto level = [&pcm](qint64 from, qint64 to) {
        double energy = 0;
        for (qint64 i = std::max<qint64>(0, from); i < to; ++i)
            energy += Rec::sample(pcm, i, 0) * Rec::sample(pcm, i, 0);
        return std::sqrt(energy);
    };
    const double full = level(loud[0] - Rate / 200, loud[0] + knockFrames);
    const double half = level(second - Rate / 200, second + knockFrames);
    const double expected = pa_sw_volume_to_linear(PA_VOLUME_NORM / 2);
    const double db = 20 * std::log10(half / full / expected);
    qInfo().noquote() << QStringLiteral("knock at 50 %: %1 of full (curve %2), %3 dB off")
                             .arg(half / full, 0, 'f', 3)
                             .arg(expected, 0, 'f', 3)
                             .arg(db, 0, 'f', 2);
    QVERIFY2(
        std::abs(db) < 1.5,
        qPrintable(
            QStringLiteral("50 %: %1 of full, %2 dB off the curve").arg(half / full, 0, 'f', 3).arg(db, 0, 'f', 2)));
}

// Decoded as it plays, or played from its kept decode, where the fade is read back from the file.
void TestSoundEngine::loopPlaysAndStopsWithoutAClick_data()
{
    QTest::addColumn<QString>("kept");
    QTest::newRow("decoded") << QString();
    QTest::newRow("kept") << QStringLiteral("before");
    QTest::newRow("kept while it plays") << QStringLiteral("now");
}

void TestSoundEngine::loopPlaysAndStopsWithoutAClick()
{
    if (!SoundServer::available())
        QSKIP("needs the sound server and parec");
    QFETCH(QString, kept);
    QTemporaryDir cache;
    QStringList args{QStringLiteral("loop")};
    if (!kept.isEmpty())
        args << cache.filePath(QStringLiteral("sounds")) << kept;
    RecordedRun recorded;
    QVERIFY(recordChild(recorded, args));
    const ChildRun& run = recorded.run;
    const SinkRecorder& recorder = *recorded.recorder;
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.lines.contains(QStringLiteral("idle 1")), qPrintable(run.lines.join(QLatin1Char('\n'))));

    const QByteArray& pcm = recorder.pcm();
    const qint64 frames = pcm.size() / 4;
    // The mantra sounded for a while, and the last half second after stop() is silent.
    qint64 loud = 0;
    for (qint64 i = 0; i < frames; ++i)
        loud += std::abs(Rec::sample(pcm, i, 0)) > 0.05;
    QVERIFY2(loud > Rate / 2, qPrintable(QString::number(loud)));
    QVERIFY(frames > Rate);
    QCOMPARE(Rec::peak(pcm, frames - Rate / 2, frames), 0.0);

    // It ends at once after stop(), faded: the last 1 ms is a small part of what rang just before.
    const Ending ending = endingOf(pcm, recorder.frameAt(run.stoppedAt) - Rate);
    const double afterStopMs = double(recorder.timeOf(ending.end) - run.stoppedAt) / 1e6;
    qInfo("the mantra ended %.1f ms after stop(); its last 1 ms at %.3f, before that %.3f", afterStopMs, ending.last,
          ending.before);
    QVERIFY2(afterStopMs < 200, qPrintable(QString::number(afterStopMs)));
    // Not cut off: a fade takes its 15 ms (a server may soften a cut, so the level alone cannot tell).
    QVERIFY2(afterStopMs >= 15, qPrintable(QStringLiteral("cut off %1 ms after stop()").arg(afterStopMs)));
    QVERIFY(ending.before > 0.02);
    QVERIFY2(ending.last < 0.2 * ending.before,
             qPrintable(QStringLiteral("a click: %1 against %2").arg(ending.last).arg(ending.before)));

    if (kept != QLatin1String("now"))
        return;
    // The kept file took over where the decoder had got to (on PulseAudio past the first 1.5 s,
    // written at once; PipeWire's stream comes later, so there at the start): the chant runs on in
    // step, 100 ms pieces of it where the first one puts them (give or take a cycle a busy server may
    // skip). Its drone alone makes any piece of it alike to 0.95.
    const QByteArray chant = SoundDecoder::decodeAsset(Mantra).pcm;
    const auto piece = [&chant](int ms) { return chant.mid(qsizetype(ms) * Rate / 1000 * 4, Rate / 10 * 4); };
    const qint64 start = recorder.frameAt(run.playTimes.value(0));
    const SinkRecorder::Match first = recorder.bestMatch(piece(300), start, start + Rate);
    QVERIFY2(first.likeness > 0.99, qPrintable(QString::number(first.likeness)));
    const qint64 stopped = recorder.frameAt(run.stoppedAt);
    for (int ms = 500; first.at + qint64(ms - 200) * Rate / 1000 < stopped; ms += 200) {
        const qint64 expected = first.at + qint64(ms - 300) * Rate / 1000;
        const double heard = recorder.likeness(piece(ms), expected - Rate / 20, expected + Rate / 20);
        QVERIFY2(heard > 0.99, qPrintable(QStringLiteral("at %1 ms: likeness %2").arg(ms).arg(heard)));
    }
}

// Decoded once into the cache folder and played from there: the chant at the sink is the decoded
// sound itself (no header played, no frame out of step); a kept file found cut short as it plays
// hands over to decoding, said once, and the chant goes on; a FIFO in the kept file's place is never
// waited on, but replaced by a kept file.
void TestSoundEngine::loopFromItsKeptDecode_data()
{
    QTest::addColumn<QString>("found");
    QTest::newRow("kept") << QString();
    QTest::newRow("kept file cut while it plays") << QStringLiteral("cut");
    QTest::newRow("kept over a FIFO in its place") << QStringLiteral("fifo");
}

void TestSoundEngine::loopFromItsKeptDecode()
{
    if (!SoundServer::available())
        QSKIP("needs the sound server and parec");
    QFETCH(QString, found);
    const bool cut = found == QLatin1String("cut");
    QTemporaryDir cache;
    RecordedRun recorded;
    QStringList args{QStringLiteral("kept"), cache.filePath(QStringLiteral("sounds"))};
    if (!found.isEmpty())
        args << found;
    QVERIFY(recordChild(recorded, args));
    const ChildRun& run = recorded.run;
    const SinkRecorder& recorder = *recorded.recorder;
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.playTimes.size(), 1);
    const QStringList fallback = run.lines.filter(QStringLiteral("cannot read the kept"));
    QCOMPARE(fallback.size(), cut ? 1 : 0);
    const SoundDecoder::Result mantra = SoundDecoder::decodeAsset(Mantra);
    QVERIFY(mantra.ok());
    // A quarter second of the chant from half a second in, where it plays.
    const QByteArray piece = mantra.pcm.mid(qsizetype(Rate) / 2 * 4, qsizetype(Rate) / 4 * 4);
    const qint64 start = recorder.frameAt(run.playTimes.first());
    const double heard = recorder.likeness(piece, start + Rate / 4, start + Rate);
    QVERIFY2(heard > 0.9, qPrintable(QStringLiteral("likeness %1").arg(heard)));
    if (cut) {
        // Decoded from the start again once the kept file failed, a second or so after the cut.
        const qint64 cutAt = recorder.frameAt(run.lines.filter(QStringLiteral("cut ")).value(0).mid(4).toLongLong());
        const double again = recorder.likeness(piece, cutAt, cutAt + 2 * Rate);
        QVERIFY2(again > 0.9, qPrintable(QStringLiteral("after the cut: likeness %1").arg(again)));
    }
}

void TestSoundEngine::knockRightAfterAStop()
{
    if (!SoundServer::available())
        QSKIP("needs the sound server and parec");
    RecordedRun recorded;
    QVERIFY(recordChild(recorded, {QStringLiteral("stop-knock")}));
    const ChildRun& run = recorded.run;
    const SinkRecorder& recorder = *recorded.recorder;
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.playTimes.size(), 1);
    const QByteArray knock = SoundDecoder::decodeAsset(Knock).pcm;
    // The knock after the stop is heard whole, and the mantra starts again behind it.
    const qint64 from = recorder.frameAt(run.playTimes.first());
    const double knocked = recorder.likeness(knock, from, from + Rate / 5);
    QVERIFY2(knocked > 0.5, qPrintable(QString::number(knocked)));
    const qint64 later = recorder.frameAt(run.playTimes.first() + 1'000'000'000);
    QVERIFY(Rec::peak(recorder.pcm(), later, later + Rate / 5) > 0.05);
}

void TestSoundEngine::mixerShowsTheApp()
{
    if (!SoundServer::available())
        QSKIP("needs the sound server and parec");
    SoundServer server;
    QVERIFY(server.start());
    LiveChild player(server.address(), QStringLiteral("mixer"));
    QVERIFY(player.process().waitForStarted());
    const auto inputs = [&] { return server.pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}); };
    QTRY_VERIFY_WITH_TIMEOUT(inputs().contains(u"media.role = \"music\""), 10000);
    const QString listed = inputs();
    player.process().closeWriteChannel();
    QVERIFY(player.process().waitForFinished(10000));

    // Every stream is the app's, named and with its icon; the knocks are events, the mantra music.
    const QStringList streams = listed.split(QStringLiteral("Sink Input #"), Qt::SkipEmptyParts);
    QVERIFY2(streams.size() >= 2, qPrintable(listed));
    const QString icon = QStringLiteral("application.icon_name = \"%1\"").arg(QLatin1String(buildconfig::appId));
    for (const QString& stream : streams) {
        QVERIFY2(stream.contains(u"application.name = \"叩灵板\""), qPrintable(stream));
        QVERIFY2(stream.contains(icon), qPrintable(stream));
    }
    QCOMPARE(listed.count(u"media.role = \"music\""), 1);
    QVERIFY(listed.count(u"media.role = \"event\"") >= 1);
    QCOMPARE(listed.count(u"media.role = \""), streams.size());
    // All of them on one connection.
    QRegularExpression client(QStringLiteral("Client: (\\d+)"));
    QSet<QString> clients;
    for (auto it = client.globalMatch(listed); it.hasNext();)
        clients.insert(it.next().captured(1));
    QCOMPARE(clients.size(), 1);
}

void TestSoundEngine::soundReturnsWithTheServer()
{
    if (!SoundServer::available())
        QSKIP("needs the sound server and parec");
    SoundServer server;
    QVERIFY(server.start());
    LiveChild knocker(server.address(), QStringLiteral("restart"));
    QVERIFY(knocker.process().waitForStarted());
    // Knocking, with sound.
    QTRY_VERIFY_WITH_TIMEOUT(knocker.lines(QStringLiteral("play ")).size() >= 3, 10000);
    QVERIFY(knocker.lines(QStringLiteral("sound: ")).isEmpty());

    server.stop();
    // It has seen the server go before another takes its place.
    QTRY_COMPARE_WITH_TIMEOUT(knocker.lines(QStringLiteral("sound: ")).size(), 1, 10000);
    QVERIFY(server.start());
    SinkRecorder recorder(server.address());
    QVERIFY(recorder.waitForSound());
    // The engine tries again with a growing pause, at most a few seconds; the next knocks sound again.
    QTRY_VERIFY_WITH_TIMEOUT(Rec::onsets(recorder.pcm()).size() >= 3, 15000);

    QVERIFY(knocker.finishes());
    const QStringList said = knocker.lines(QStringLiteral("sound: "));
    // Said once that it went silent, once that it is back.
    QCOMPARE(said.size(), 2);
    QVERIFY(said.first().endsWith(QLatin1String("staying silent")));
    QVERIFY(said.last().endsWith(QLatin1String("is back")));
}

// The server dies while the fade of a stop is on its way to it: nothing hangs, and the knocks sound
// again once it is back.
void TestSoundEngine::serverKilledMidFade()
{
    if (!SoundServer::available())
        QSKIP("needs the sound server and parec");
    SoundServer server;
    QVERIFY(server.start());
    std::optional<SinkRecorder> recorder(std::in_place, server.address());
    QVERIFY(recorder->waitForSound());
    LiveChild player(server.address(), QStringLiteral("fade-kill"));
    QVERIFY(player.process().waitForStarted());
    // The mantra plays: the server is busy with it.
    QTRY_VERIFY_WITH_TIMEOUT(recorder->frames() > Rate &&
                                 Rec::peak(recorder->pcm(), recorder->frames() - Rate / 2, recorder->frames()) > 0.05,
                             10000);
    recorder.reset();
    player.process().write("s");
    QTRY_VERIFY_WITH_TIMEOUT(!player.lines(QStringLiteral("stop ")).isEmpty(), 5000);
    server.kill();
    const auto said = [&player] { return player.lines(QStringLiteral("sound: ")); };
    // The player has seen the server go before another takes its place.
    QTRY_COMPARE_WITH_TIMEOUT(said().size(), 1, 10000);
    QVERIFY(server.start());
    recorder.emplace(server.address());
    QVERIFY(recorder->waitForSound());
    QTRY_VERIFY_WITH_TIMEOUT(Rec::onsets(recorder->pcm()).size() >= 2, 15000);
    // The knocks are back. The one that waited for the server plays as it returns, the beat's next
    // one as little as a few ms behind it, so the silence between them is heard from a fresh
    // recording: each knock out of silence for a good second and a half, the mantra stopped mid-fade
    // stays stopped.
    recorder.emplace(server.address());
    QVERIFY(recorder->waitForSound());
    QTRY_VERIFY_WITH_TIMEOUT(Rec::onsets(Rec::fromFirstQuiet(recorder->pcm())).size() >= 8, 15000);
    // One snapshot for both counts, as the knocks go on.
    const QByteArray heard = Rec::fromFirstQuiet(recorder->pcm());
    const QList<qint64> onsets = Rec::onsets(heard);
    const QList<qint64> afterQuiet = Rec::onsetsAfterQuiet(heard);
    QVERIFY2(
        afterQuiet.size() >= onsets.size(),
        qPrintable(QStringLiteral("onsets at %1; out of silence at %2").arg(frameList(onsets), frameList(afterQuiet))));
    QVERIFY(player.finishes());
    QCOMPARE(said().size(), 2);
}

void TestSoundEngine::silentWithoutAServer()
{
    QTemporaryDir nowhere;
    const ChildRun run =
        runChild(QStringLiteral("unix:") + nowhere.path() + QStringLiteral("/none.sock"), {QStringLiteral("silent")});
    QCOMPARE(run.exitCode, 0);
    const QStringList said = run.lines.filter(QRegularExpression(QStringLiteral("^sound: ")));
    // One line for the missing output, one for the missing asset; the 20 rounds of play() add none.
    QCOMPARE(said.size(), 2);
    QCOMPARE(said.filter(QStringLiteral("no-such-sound.mp3")).size(), 1);
    QVERIFY(run.lines.contains(QStringLiteral("idle 1")));
    const QStringList slowest = run.lines.filter(QRegularExpression(QStringLiteral("^slowest ")));
    QCOMPARE(slowest.size(), 1);
    qInfo().noquote() << "slowest round of play() without a server:" << slowest.first().mid(8).toLongLong() / 1000
                      << "us";
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return child(app.arguments().mid(2));
    TestSoundEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_soundengine.moc"
