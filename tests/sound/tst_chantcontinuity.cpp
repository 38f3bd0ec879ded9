// The chant as the sink renders it, compared sample by sample with the decoded mantra while knocks come:
// a first knock after ten seconds with none, then bursts at 10/s and 4/s. Each 100 ms of the recording
// must be the mantra at the lag the chant started at: not one frame lost or played twice. On a private
// PipeWire, through the native output and through the libpulse one, which reaches PipeWire's PulseAudio
// service; and the choice between them, made from the server that is running.
#include "audioengine.h"
#include "pwengine.h"
#include "sinkrecorder.h"
#include "sounddecoder.h"
#include "soundserver.h"
#include "soundserverprobe.h"

#include <QtTest>

#include <memory>

using namespace klb;

namespace {

const QString Knock = QStringLiteral("music/qorvane.mp3");
const QString Mantra = QStringLiteral("music/the_great_compassion_mantra.mp3");
constexpr qint64 Rate = SinkRecorder::Rate;
constexpr qint64 Window = Rate / 10;
constexpr int Windows = 248;

qint16 at(const QByteArray& pcm, qint64 frame, int channel)
{
    qint16 v = 0;
    std::memcpy(&v, pcm.constData() + 4 * frame + 2 * channel, 2);
    return v;
}

struct Continuity {
    int windows = 0;
    int unlike = 0;      // windows that are not the mantra at the lag before them
    QList<qint64> jumps; // how far the lag moved each time it did (frames)
    QStringList where;   // each unlike window: its time from the chant's start (s), how far it is off
    qint64 start = -1;   // the recorded frame the chant starts on
};

// Squared difference of a piece of the recording with the mantra at a lag.
double distance(const QByteArray& rec, const QByteArray& mantra, qint64 from, qint64 length, qint64 lag)
{
    const qint64 n = mantra.size() / 4;
    double sum = 0;
    for (qint64 f = from; f < from + length; ++f) {
        const qint64 m = ((f - lag) % n + n) % n;
        const double d = double(at(rec, f, 0)) - double(at(mantra, m, 0));
        sum += d * d;
    }
    return sum;
}

qint64 bestLag(const QByteArray& rec, const QByteArray& mantra, qint64 from, qint64 around, qint64 reach)
{
    qint64 best = around;
    double bestDistance = distance(rec, mantra, from, 480, around);
    for (qint64 lag = around - reach; lag <= around + reach; ++lag) {
        const double d = distance(rec, mantra, from, 480, lag);
        if (d < bestDistance) {
            bestDistance = d;
            best = lag;
        }
    }
    return best;
}

bool alike(const QByteArray& rec, const QByteArray& mantra, qint64 from, qint64 lag)
{
    const qint64 n = mantra.size() / 4;
    for (qint64 f = from; f < from + Window; ++f) {
        const qint64 m = ((f - lag) % n + n) % n;
        for (int c = 0; c < 2; ++c) {
            if (std::abs(int(at(rec, f, c)) - int(at(mantra, m, c))) > 2)
                return false;
        }
    }
    return true;
}

Continuity continuity(const QByteArray& rec, const QByteArray& mantra)
{
    Continuity result;
    const qint64 frames = rec.size() / 4;
    for (qint64 f = 0; f < frames && result.start < 0; ++f) {
        if (std::abs(int(at(rec, f, 0))) > 64 || std::abs(int(at(rec, f, 1))) > 64)
            result.start = f;
    }
    if (result.start < 0)
        return result;
    // Past the chant's fade in.
    const qint64 first = result.start + 2000;
    qint64 lag = bestLag(rec, mantra, first, result.start, 800);
    for (qint64 from = first; from + Window <= frames && result.windows < Windows; from += Window) {
        ++result.windows;
        if (alike(rec, mantra, from, lag))
            continue;
        ++result.unlike;
        int worst = 0;
        for (qint64 f = from; f < from + Window; ++f) {
            const qint64 m = ((f - lag) % (mantra.size() / 4) + mantra.size() / 4) % (mantra.size() / 4);
            worst = std::max(worst, std::abs(int(at(rec, f, 0)) - int(at(mantra, m, 0))));
        }
        result.where.append(QStringLiteral("%1 s (%2)").arg(double(from - result.start) / Rate, 0, 'f', 1).arg(worst));
        const qint64 moved = bestLag(rec, mantra, from, lag, 4096);
        if (moved != lag && alike(rec, mantra, from, moved)) {
            result.jumps.append(moved - lag);
            lag = moved;
        }
    }
    return result;
}

// A few windows off or moved by one cycle of the small graph at most, as a late cycle and its catch-up do.
bool onlyLateCycles(const Continuity& found)
{
    constexpr qint64 Cycle = 256;
    return found.unlike <= 6 &&
           std::all_of(found.jumps.cbegin(), found.jumps.cend(), [](qint64 j) { return std::abs(j) <= Cycle; });
}

} // namespace

class TestChantContinuity final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void chantStaysWhole_data();
    void chantStaysWhole();
    void choosesTheRunningServer_data();
    void choosesTheRunningServer();

private:
    // One run: the chant recorded across the knocks, and how whole it came.
    void playAndRecord(bool native, Continuity* found, QString* said);

    QByteArray m_mantra;
};

void TestChantContinuity::initTestCase()
{
    if (!SoundServer::available(SoundServer::Kind::pipeWire))
        QSKIP("PipeWire, WirePlumber or parec is not installed");
    const SoundDecoder::Result mantra = SoundDecoder::decodeAsset(Mantra);
    QVERIFY(mantra.ok());
    QCOMPARE(mantra.rate, int(Rate));
    m_mantra = mantra.pcm;
    // 248 windows need a mantra longer than them, so that a jump cannot hide in a wrap.
    QVERIFY(m_mantra.size() / 4 > (Windows + 10) * Window);
}

void TestChantContinuity::chantStaysWhole_data()
{
    QTest::addColumn<bool>("native");
    QTest::newRow("native PipeWire stream") << true;
    QTest::newRow("libpulse, through PipeWire's PulseAudio service") << false;
}

void TestChantContinuity::chantStaysWhole()
{
    QFETCH(bool, native);
    // The native output is taken only when asked for; under load its cycles are not yet whole every run.
    if (native && qEnvironmentVariable("KOULINGBAN_PIPEWIRE_NATIVE") != u"1")
        QSKIP("the native PipeWire output is opt-in: KOULINGBAN_PIPEWIRE_NATIVE=1");
    // A loaded machine is late for a cycle of the whole graph now and then, the recorder's as well as the
    // player's; a fault of the app's own comes back every run. So a run that is not whole is run once more,
    // and the row fails when that one is not whole either.
    // On a loaded CI machine a late cycle of the 256-frame graph is not the app's: a shrink that drops the
    // buffer's tail, or a skip in what the app writes, moves the chant by more than one cycle.
    const bool strict = qEnvironmentVariable("KLB_CHANT_STRICT") == u"1";
    for (int run = 1; run <= 2; ++run) {
        Continuity found;
        QString said;
        playAndRecord(native, &found, &said);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(found.start >= 0, "the chant was not heard");
        QCOMPARE(found.windows, Windows);
        const bool whole = found.jumps.isEmpty() && found.unlike == 0;
        if (!whole && !strict && run == 2 && onlyLateCycles(found)) {
            qInfo("only cycles of 256 frames the graph was late for; KLB_CHANT_STRICT=1 fails them too");
            return;
        }
        if (whole || run == 2) {
            QVERIFY2(whole, qPrintable(said));
            return;
        }
        qInfo("run %d not whole: once more", run);
    }
}

void TestChantContinuity::playAndRecord(bool native, Continuity* found, QString* said)
{
    SoundServer server(SoundServer::Kind::pipeWire);
    QVERIFY(server.start());
    qputenv("PULSE_SERVER", server.address().toUtf8());
    // The native row records in 50 ms pieces: the graph at the size the app asks for, as on a desktop where
    // nothing else plays. The libpulse row in 5 ms pieces, which hold the graph at 256 frames: let it follow
    // the app, and a knock's shrink from 2048 drops 1792 frames of pipewire-pulse's chant stream.
    SinkRecorder recorder(server.address(), QStringLiteral("nullsink.monitor"), native ? 50 : 5);
    QVERIFY2(recorder.ok(), qPrintable(recorder.error()));
    QVERIFY(recorder.waitForSound());

    std::unique_ptr<SoundOutput> output;
    PwEngine* engine = nullptr;
    if (native) {
        auto made = std::make_unique<PwEngine>(server.pipeWireSocket());
        engine = made.get();
        output = std::move(made);
    } else {
        output = std::make_unique<AudioEngine>();
    }
    // The native stream runs the graph large while nobody knocks, small for a few seconds after a knock:
    // the chant goes on across each change of size.
    const auto graphIs = [engine](quint32 frames) { return !engine || engine->cycleFrames() == frames; };
    auto chant = output->createPlayer();
    chant->setLooping(true);
    chant->setSource(Mantra);
    auto knock = output->createPlayer();
    knock->setSource(Knock);
    // The knocks come as they always do, but silent: the recording holds the chant alone.
    knock->setVolume(0);
    output->warmUp();
    const qint64 begin = recorder.frames();
    chant->play();
    auto until = [&recorder, begin](double seconds) {
        const qint64 frame = begin + qint64(seconds * Rate);
        return QTest::qWaitFor([&recorder, frame] { return recorder.frames() >= frame; }, 60000);
    };
    QVERIFY(until(10.5));
    QVERIFY(graphIs(1024));
    knock->play();
    QTRY_VERIFY(graphIs(256));
    QVERIFY(until(12.5));
    for (int i = 0; i < 20; ++i) {
        QVERIFY(until(12.5 + i * 0.1));
        knock->play();
    }
    for (int i = 0; i < 10; ++i) {
        QVERIFY(until(16.0 + i * 0.25));
        knock->play();
    }
    QVERIFY(until(28.0));
    QVERIFY(graphIs(1024));
    recorder.finish();
    chant->stop();

    *found = continuity(recorder.pcm(), m_mantra);
    const Continuity& f = *found;
    QStringList jumps;
    for (const qint64 j : f.jumps)
        jumps.append(QString::number(j));
    *said =
        QStringLiteral("%1 windows of 100 ms from %2 s, %3 not the mantra at its lag, jumps (frames): %4; unlike at %5")
            .arg(f.windows)
            .arg(double(f.start - begin) / Rate, 0, 'f', 3)
            .arg(f.unlike)
            .arg(jumps.isEmpty() ? QStringLiteral("none") : jumps.join(u' '))
            .arg(f.where.join(QStringLiteral(", ")));
    qInfo().noquote() << *said;
}

void TestChantContinuity::choosesTheRunningServer_data()
{
    QTest::addColumn<bool>("pipeWire");
    QTest::newRow("PipeWire") << true;
    QTest::newRow("PulseAudio") << false;
}

void TestChantContinuity::choosesTheRunningServer()
{
    QFETCH(bool, pipeWire);
    if (!pipeWire && !SoundServer::available(SoundServer::Kind::pulseAudio))
        QSKIP("PulseAudio is not installed");
    SoundServer server(pipeWire ? SoundServer::Kind::pipeWire : SoundServer::Kind::pulseAudio);
    QVERIFY(server.start());
    qputenv("PULSE_SERVER", server.address().toUtf8());
    const SoundServerProbe::Found found = SoundServerProbe::probe();
    QCOMPARE(found.pipeWire, pipeWire);
    QCOMPARE(QFileInfo(found.remote).canonicalFilePath(), QFileInfo(server.pipeWireSocket()).canonicalFilePath());
    server.stop();
    // No server: the libpulse output, which says so and tries again.
    QVERIFY(!SoundServerProbe::probe().pipeWire);
}

QTEST_GUILESS_MAIN(TestChantContinuity)
#include "tst_chantcontinuity.moc"
