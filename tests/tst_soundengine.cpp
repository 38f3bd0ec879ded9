/*
 * Checks the decoder directly and the engine from outside: the test starts its own binary again
 * with --child, hands it a private server through PULSE_SERVER and records what that server's sink
 * plays. main() picks the role, child() plays one scenario and prints lines such as "play" and
 * "idle", and runChild() gathers them into a ChildRun. A recorder has to hear the server before
 * the knocks it is to count, or the first ones would be missed. Tests that need a server skip
 * themselves where none is available.
 */
#include "audioengine.h"
#include "console.h"
#include "mp3decoder.h"
#include "sinkrecorder.h"
#include "soundserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace klb;

namespace {

// Asset names are relative to :/assets/ in the resources.
const QString Knock = QStringLiteral("music/qorvane.mp3");
const QString Mantra = QStringLiteral("music/the_great_compassion_mantra.mp3");
constexpr int Rate = AudioEngine::SampleRate;

using Rec = SinkRecorder;

// ---- the child process: plays through whatever PULSE_SERVER names -------------------------------

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The first argument names the scenario and the rest are its numbers. The printed lines are the
// only result besides the exit code, so their wording must match what the parent looks for.
int child(const QStringList& args)
{
    const QString mode = args.value(0);
    AudioEngine engine;
    auto knock = engine.createPlayer();
    knock->setSource(Knock);
    auto mantra = engine.createPlayer();
    mantra->setLooping(true);
    mantra->setSource(Mantra);

    if (mode == QLatin1String("knocks")) {
        const int count = args.value(1).toInt();
        const int intervalMs = args.value(2).toInt();
        engine.warmUp();
        // Keeps the start-up begun by warmUp() out of the first knock's measured delay.
        wait(300);
        for (int i = 0; i < count; ++i) {
            // Both readings are in nanoseconds: the first is when play() was called, the
            // difference is how long the call held up its caller.
            const qint64 before = Rec::now();
            knock->play();
            const qint64 after = Rec::now();
            Console::line(QStringLiteral("play %1 %2").arg(before).arg(after - before));
            if (i + 1 < count)
                wait(intervalMs);
        }
        // The last knock needs time to ring out before the engine can report itself idle.
        wait(800);
        Console::line(QStringLiteral("idle %1").arg(engine.isIdle()));
        return 0;
    }
    if (mode == QLatin1String("loop")) {
        engine.warmUp();
        mantra->play();
        knock->play();
        wait(1500);
        mantra->stop();
        // Leaves a second of silence in the recording; the parent checks the last half second of
        // it.
        wait(1000);
        Console::line(QStringLiteral("idle %1").arg(engine.isIdle()));
        return 0;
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
        // End of input makes descriptor 0 readable. The parent never writes to it, so activation
        // means that it closed the channel.
        QSocketNotifier eof(0, QSocketNotifier::Read);
        QObject::connect(&eof, &QSocketNotifier::activated, &engine, [] { QCoreApplication::quit(); });
        return QCoreApplication::exec();
    }
    if (mode == QLatin1String("silent")) {
        auto broken = engine.createPlayer();
        broken->setSource(QStringLiteral("music/no-such-sound.mp3"));
        engine.warmUp();
        // The longest round of three play() calls, not the longest single call. The rounds follow
        // each other without a wait.
        qint64 slowest = 0;
        for (int i = 0; i < 20; ++i) {
            const qint64 before = Rec::now();
            knock->play();
            mantra->play();
            broken->play();
            slowest = std::max(slowest, Rec::now() - before);
        }
        // The mantra loops, so it has to be stopped before the engine is asked whether it is idle.
        knock->stop();
        mantra->stop();
        Console::line(QStringLiteral("slowest %1").arg(slowest));
        Console::line(QStringLiteral("idle %1").arg(engine.isIdle()));
        return 0;
    }
    // An unknown scenario ends with a code of its own, so a mistyped name fails the parent's check
    // for 0.
    return 2;
}

// ---- the parent: a private sound server and a recording of its sink ------------------------------

struct ChildRun {
    // Stays -1 when the child crashed or had to be killed.
    int exitCode = -1;
    QStringList lines;
    QList<qint64> playTimes;
    // Filled together with playTimes, so the same index means the same knock.
    QList<qint64> callNs;
};

// Runs one scenario to its end. The server is passed in the environment because the child's audio
// library reads PULSE_SERVER from there, which leaves the parent's own setting untouched.
ChildRun runChild(const QString& server, const QStringList& args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server);
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
    ChildRun run;
    QElapsedTimer waited;
    waited.start();
    // Polls with qWait() rather than blocking in waitForFinished(), so the parent's event loop
    // keeps serving objects such as a recorder. A child still running after 60 seconds is killed.
    while (process.state() != QProcess::NotRunning && waited.elapsed() < 60000)
        QTest::qWait(10);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    // exitCode() has a meaning only after a normal exit.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : std::as_const(run.lines)) {
        const QStringList parts = line.split(QLatin1Char(' '));
        // A line "play 5000000 12000" gives a play time of 5000000 and a call length of 12000.
        // Other lines stay in run.lines only.
        if (parts.value(0) == QLatin1String("play")) {
            run.playTimes.append(parts.value(1).toLongLong());
            run.callNs.append(parts.value(2).toLongLong());
        }
    }
    return run;
}

} // namespace

class TestSoundEngine final : public QObject {
    Q_OBJECT

private slots:
    void decodesAssets_data();
    void decodesAssets();
    void knockIsShortWithAnInstantAttack();
    void mantraLoopsWithoutAJump();
    void refusesBrokenInput_data();
    void refusesBrokenInput();
    void knocksAllReachTheServer_data();
    void knocksAllReachTheServer();
    void loopPlaysAndStops();
    void soundReturnsWithTheServer();
    void silentWithoutAServer();
};

void TestSoundEngine::decodesAssets_data()
{
    QTest::addColumn<QString>("asset");
    QTest::addColumn<double>("minSeconds");
    QTest::addColumn<double>("maxSeconds");
    QTest::newRow("knock") << Knock << 0.05 << 0.2;
    QTest::newRow("mantra") << Mantra << 20.0 << 60.0;
}

void TestSoundEngine::decodesAssets()
{
    QFETCH(QString, asset);
    QFETCH(double, minSeconds);
    QFETCH(double, maxSeconds);
    const Mp3Decoder::Result sound = Mp3Decoder::decodeAsset(asset, Rate);
    QVERIFY2(sound.ok(), qPrintable(sound.error));
    QCOMPARE(sound.format.sampleRate(), Rate);
    QCOMPARE(sound.format.channelCount(), 2);
    QCOMPARE(sound.format.sampleFormat(), QAudioFormat::Int16);
    const double seconds = double(sound.frames()) / Rate;
    QVERIFY2(seconds >= minSeconds && seconds <= maxSeconds, qPrintable(QString::number(seconds)));
    // Silence of the right length and format would pass the checks above.
    QVERIFY(Rec::peak(sound.pcm, 0, sound.frames()) > 0.2);
}

void TestSoundEngine::knockIsShortWithAnInstantAttack()
{
    const Mp3Decoder::Result knock = Mp3Decoder::decodeAsset(Knock, Rate);
    QVERIFY(knock.ok());
    const double loudest = Rec::peak(knock.pcm, 0, knock.frames());
    // No encoder delay left in front: loud within the first millisecond, and it rings out to nothing.
    QVERIFY(Rec::peak(knock.pcm, 0, Rate / 1000) > 0.5 * loudest);
    // The very first sample must already carry sound, a stricter demand than the peak over the
    // whole first millisecond.
    QVERIFY(std::abs(Rec::sample(knock.pcm, 0, 0)) > 0.1 * loudest);
    QVERIFY(Rec::peak(knock.pcm, knock.frames() - 48, knock.frames()) < 0.02 * loudest);
}

// Looping plays sample 0 straight after sample n - 1, so a large step between them would be heard
// as a click on each round.
void TestSoundEngine::mantraLoopsWithoutAJump()
{
    const Mp3Decoder::Result mantra = Mp3Decoder::decodeAsset(Mantra, Rate);
    QVERIFY(mantra.ok());
    const qint64 n = mantra.frames();
    const double loudest = Rec::peak(mantra.pcm, 0, n);
    for (int c = 0; c < 2; ++c) {
        // The step from the last sample to the first is no bigger than the steps just around it.
        double around = 0;
        // Collects the largest step between neighbours at both ends: i = 1 compares samples 1 and
        // 0, and also n - 1 and n - 2. The seam itself is not among them.
        for (qint64 i = 1; i < 480; ++i) {
            around = std::max(around, std::abs(Rec::sample(mantra.pcm, i, c) - Rec::sample(mantra.pcm, i - 1, c)));
            around =
                std::max(around, std::abs(Rec::sample(mantra.pcm, n - i, c) - Rec::sample(mantra.pcm, n - i - 1, c)));
        }
        const double seam = std::abs(Rec::sample(mantra.pcm, 0, c) - Rec::sample(mantra.pcm, n - 1, c));
        // Both limits must hold. With around at 0.02 and loudest at 0.8 they are 0.03 and 0.04, so
        // a seam of 0.035 fails on the first.
        QVERIFY2(seam <= 1.5 * around && seam < 0.05 * loudest,
                 qPrintable(QStringLiteral("seam %1, around %2").arg(seam).arg(around)));
        // Sound goes on through the seam: the loop is not faded out and in.
        QVERIFY(Rec::peak(mantra.pcm, 0, 480) > 0.1 * loudest);
        QVERIFY(Rec::peak(mantra.pcm, n - 480, n) > 0.1 * loudest);
    }
}

// The text and zero rows are several thousand bytes long, so they cannot be refused merely for
// being short.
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
    const Mp3Decoder::Result result = Mp3Decoder::decode(bytes, Rate);
    // A refusal must leave no partial sound behind: the error comes with no samples and no frames.
    QVERIFY(!result.ok());
    QVERIFY(result.pcm.isEmpty());
    QCOMPARE(result.frames(), 0);

    const Mp3Decoder::Result missing = Mp3Decoder::decodeAsset(QStringLiteral("music/no-such-sound.mp3"), Rate);
    QVERIFY(!missing.ok());
}

void TestSoundEngine::knocksAllReachTheServer_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("intervalMs");
    QTest::newRow("two, 50 ms apart") << 2 << 50;
    QTest::newRow("twenty at 20 a second") << 20 << 50;
}

// The decoded knock may last up to 0.2 seconds, so at 50 ms apart one can still be ringing when
// the next starts. Each must still show as an onset of its own.
void TestSoundEngine::knocksAllReachTheServer()
{
    QFETCH(int, count);
    QFETCH(int, intervalMs);
    if (!SoundServer::available())
        QSKIP("needs pulseaudio and parec");
    SoundServer server;
    QVERIFY(server.start());
    SinkRecorder recorder(server.address());
    // The child starts only once the recorder is receiving, so that no knock falls before the
    // recording.
    QVERIFY(recorder.waitForSound());

    const ChildRun run =
        runChild(server.address(), {QStringLiteral("knocks"), QString::number(count), QString::number(intervalMs)});
    // Gives the last recorded data time to arrive before the recorder is closed.
    QTest::qWait(100);
    recorder.finish();
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.playTimes.size(), count);
    QVERIFY2(run.lines.contains(QStringLiteral("idle 1")), qPrintable(run.lines.join(QLatin1Char('\n'))));

    const QList<qint64> heard = Rec::onsets(recorder.pcm());
    // Must hold before the loop below, which pairs onset i with play time i.
    QCOMPARE(heard.size(), count);
    QStringList report;
    for (int i = 0; i < count; ++i) {
        // Nanoseconds to milliseconds: an onset at 5030000000 for a play() at 5000000000 gives
        // 30.0 ms. This needs both times on one clock, though they come from two processes. The
        // delay is only reported, with no limit set on it.
        const double latencyMs = double(recorder.timeOf(heard[i]) - run.playTimes[i]) / 1e6;
        report << QStringLiteral("%1 ms (play() %2 us)").arg(latencyMs, 0, 'f', 1).arg(run.callNs[i] / 1000);
    }
    qInfo().noquote() << "play() to the sink monitor, as parec saw it:" << report.join(QStringLiteral(", "));
}

void TestSoundEngine::loopPlaysAndStops()
{
    if (!SoundServer::available())
        QSKIP("needs pulseaudio and parec");
    SoundServer server;
    QVERIFY(server.start());
    SinkRecorder recorder(server.address());
    QVERIFY(recorder.waitForSound());
    const ChildRun run = runChild(server.address(), {QStringLiteral("loop")});
    recorder.finish();
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.lines.contains(QStringLiteral("idle 1")), qPrintable(run.lines.join(QLatin1Char('\n'))));

    const QByteArray& pcm = recorder.pcm();
    // A frame is two 16-bit samples, so 4 bytes.
    const qint64 frames = pcm.size() / 4;
    // The mantra sounded for a while, and the last half second after stop() is silent.
    qint64 loud = 0;
    // Counts single frames above the threshold, wherever they lie. The knock lasts at most 0.2
    // seconds, so more than half a second's worth must come from the mantra.
    for (qint64 i = 0; i < frames; ++i)
        loud += std::abs(Rec::sample(pcm, i, 0)) > 0.05;
    QVERIFY2(loud > Rate / 2, qPrintable(QString::number(loud)));
    // Keeps the start of the tail checked next, frames - Rate / 2, inside the recording.
    QVERIFY(frames > Rate);
    QCOMPARE(Rec::peak(pcm, frames - Rate / 2, frames), 0.0);
}

void TestSoundEngine::soundReturnsWithTheServer()
{
    if (!SoundServer::available())
        QSKIP("needs pulseaudio and parec");
    SoundServer server;
    QVERIFY(server.start());
    // Started by hand because runChild() returns only when the child has ended, and here the
    // server must go away and return while it plays.
    QProcess knocker;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server.address());
    knocker.setProcessEnvironment(env);
    knocker.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QStringLiteral("restart")});
    QVERIFY(knocker.waitForStarted());
    QTest::qWait(1000);

    server.stop();
    QTest::qWait(500);
    // The child still holds the address it was given at launch, so the server has to return under
    // the same one.
    QVERIFY(server.start());
    // Created after the restart, so the onsets counted below all come from the returned server.
    SinkRecorder recorder(server.address());
    QVERIFY(recorder.waitForSound());
    // Qt reconnects to a returning server within a few seconds; the next knocks sound again.
    QTRY_VERIFY_WITH_TIMEOUT(Rec::onsets(recorder.pcm()).size() >= 3, 15000);

    // Closing the child's input is its signal to quit; it then exits with 0 on its own.
    knocker.closeWriteChannel();
    QVERIFY(knocker.waitForFinished(10000));
    QCOMPARE(knocker.exitCode(), 0);
    const QStringList said = QString::fromUtf8(knocker.readAllStandardOutput())
                                 .split(QLatin1Char('\n'))
                                 .filter(QRegularExpression(QStringLiteral("^sound: ")));
    // Said once that it went silent, once that it is back.
    QCOMPARE(said.size(), 2);
    QVERIFY(said.first().endsWith(QLatin1String("staying silent")));
    QVERIFY(said.last().endsWith(QLatin1String("is back")));
}

void TestSoundEngine::silentWithoutAServer()
{
    // The directory exists but the socket in it does not, so there is nothing to connect to.
    QTemporaryDir nowhere;
    const ChildRun run =
        runChild(QStringLiteral("unix:") + nowhere.path() + QStringLiteral("/none.sock"), {QStringLiteral("silent")});
    QCOMPARE(run.exitCode, 0);
    const QStringList said = run.lines.filter(QRegularExpression(QStringLiteral("^sound: ")));
    // One line for the missing output, one for the missing asset; the 20 rounds of play() add none.
    QCOMPARE(said.size(), 2);
    // Of the two lines, exactly one names the missing asset, which leaves the other for the
    // output.
    QCOMPARE(said.filter(QStringLiteral("no-such-sound.mp3")).size(), 1);
    QVERIFY(run.lines.contains(QStringLiteral("idle 1")));
    const QStringList slowest = run.lines.filter(QRegularExpression(QStringLiteral("^slowest ")));
    QCOMPARE(slowest.size(), 1);
    // mid(8) skips "slowest " and the division turns nanoseconds into microseconds: "slowest
    // 42000" is shown as 42 us.
    qInfo().noquote() << "slowest round of play() without a server:" << slowest.first().mid(8).toLongLong() / 1000
                      << "us";
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // At least three arguments, so a scenario name follows --child. mid(2) drops the program name
    // and the flag, which puts that name first in child()'s list. All other command lines go to Qt
    // Test.
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return child(app.arguments().mid(2));
    TestSoundEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_soundengine.moc"
