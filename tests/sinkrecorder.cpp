/*
 * Records a null sink through a parec child process and works out when recorded frames were
 * rendered and what they hold. Each piece of output is appended to one buffer, and its arrival
 * time is noted with the frame count reached. timeOf() and frameAt() count back from those marks,
 * while likeness() and onsets() search the samples themselves. Output arrives through the event
 * loop, so whoever waits for sound must keep it running.
 */
#include "sinkrecorder.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace klb {

SinkRecorder::SinkRecorder(const QString& server)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server);
    m_parec.setProcessEnvironment(env);
    QObject::connect(&m_parec, &QProcess::readyReadStandardOutput, &m_parec, [this] {
        m_pcm += m_parec.readAllStandardOutput();
        // After the append, so the count is the frame just past this piece; the time belongs to
        // the piece's end.
        m_arrivals.append({now(), frames()});
    });
    m_parec.start(QStringLiteral("parec"), {QStringLiteral("--device=nullsink.monitor"), QStringLiteral("--raw"),
                                            QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
                                            QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=5")});
}

SinkRecorder::~SinkRecorder()
{
    finish();
}

qint64 SinkRecorder::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool SinkRecorder::waitForSound()
{
    QElapsedTimer waited;
    waited.start();
    // qWait() runs the event loop; a plain sleep would never see the recording grow.
    while (frames() < Rate && waited.elapsed() < 10000)
        QTest::qWait(10);
    return frames() >= Rate;
}

void SinkRecorder::finish()
{
    // Makes a second call harmless, such as the destructor's after an explicit finish().
    if (m_parec.state() == QProcess::NotRunning)
        return;
    m_parec.terminate();
    m_parec.waitForFinished(3000);
    m_pcm += m_parec.readAllStandardOutput();
}

qint64 SinkRecorder::timeOf(qint64 frame) const
{
    for (const auto& [at, upTo] : m_arrivals) {
        if (upTo > frame)
            return at - (upTo - frame) * 1000000000LL / Rate;
    }
    // No piece reaches this frame.
    return 0;
}

qint64 SinkRecorder::frameAt(qint64 ns) const
{
    for (const auto& [at, upTo] : m_arrivals) {
        if (at >= ns)
            return std::max<qint64>(0, upTo - (at - ns) * Rate / 1000000000LL);
    }
    return frames();
}

double SinkRecorder::likeness(const QByteArray& sound, qint64 fromFrame, qint64 toFrame) const
{
    // The sink's monitor may miss the first milliseconds of a stream; 50 ms after them tell enough.
    constexpr qint64 Skip = Rate / 200;
    const qint64 length = std::min<qint64>(Rate / 20, sound.size() / 4 - Skip);
    if (length <= 0)
        return 0;
    QList<double> shape(length);
    double shapeEnergy = 0;
    for (qint64 i = 0; i < length; ++i) {
        shape[i] = sample(sound, Skip + i, 0);
        shapeEnergy += shape[i] * shape[i];
    }
    double best = 0;
    // The last start at which the whole stretch still fits. It is negative for a recording shorter
    // than that, and the loop then does not run.
    const qint64 last = std::min(toFrame, frames() - length);
    for (qint64 at = std::max<qint64>(0, fromFrame); at <= last; ++at) {
        double dot = 0;
        double energy = 0;
        for (qint64 i = 0; i < length; ++i) {
            const double x = sample(m_pcm, at + i, 0);
            dot += x * shape[i];
            energy += x * x;
        }
        // Silence has no energy to divide by. Dividing by both energies takes loudness out: a copy
        // at half level still scores 1.
        if (energy > 0)
            best = std::max(best, dot / std::sqrt(energy * shapeEnergy));
    }
    return best;
}

double SinkRecorder::sample(const QByteArray& pcm, qint64 frame, int channel)
{
    // Channels alternate, so frame 10 has its samples at 20 and 21. Nothing checks the range;
    // callers keep within the recording.
    return reinterpret_cast<const qint16*>(pcm.constData())[frame * 2 + channel] / 32768.0;
}

double SinkRecorder::peak(const QByteArray& pcm, qint64 from, qint64 to)
{
    double p = 0;
    for (qint64 i = from; i < to; ++i)
        p = std::max({p, std::abs(sample(pcm, i, 0)), std::abs(sample(pcm, i, 1))});
    return p;
}

QList<qint64> SinkRecorder::onsets(const QByteArray& pcm)
{
    // 96 frames, or 2 ms.
    constexpr qint64 Window = Rate / 500;
    const qint64 windows = pcm.size() / 4 / Window;
    QList<double> loudness(windows, 0.0);
    for (qint64 w = 0; w < windows; ++w)
        loudness[w] = peak(pcm, w * Window, (w + 1) * Window);
    QList<qint64> found;
    qint64 quietUntil = 0;
    for (qint64 w = 3; w < windows; ++w) {
        if (w < quietUntil)
            continue;
        // The window just before is left out, so a rise spread over two windows still counts as a
        // jump. After 0.1, for example, it takes more than 0.18.
        const double before = std::max(loudness[w - 3], loudness[w - 2]);
        if (loudness[w] > 0.12 && loudness[w] > 1.8 * before) {
            found.append(w * Window);
            // Skips the next 11 windows, so one attack is found once, while a knock 50 ms later,
            // 25 windows on, is still found.
            quietUntil = w + 12;
        }
    }
    return found;
}

} // namespace klb
