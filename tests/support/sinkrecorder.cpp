/*
 * Records a PulseAudio source on a thread of its own and looks for sounds in what it got. The
 * constructor opens the stream and starts run(), which appends each piece to m_pcm and notes in
 * m_reads when it arrived and how many frames there were by then. Both are shared with the callers
 * under m_mutex, and timeOf() and frameAt() use the notes to go between frames and monotonic time.
 * finish() ends the thread, which has to happen before the destructor frees the stream.
 */
#include "sinkrecorder.h"

#include <QThread>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace klb {

namespace {

// Two channels of 16-bit samples.
constexpr int BytesPerFrame = 4;
// Silence, for the onsets out of it: 20 ms at or below this level.
constexpr qint64 QuietFrames = SinkRecorder::Rate / 50;
constexpr double QuietLevel = 0.1;

} // namespace

SinkRecorder::SinkRecorder(const QString& server, const QString& source, int pieceMs)
    : m_pieceFrames(Rate * pieceMs / 1000)
{
    const pa_sample_spec format{PA_SAMPLE_S16LE, Rate, 2};
    pa_buffer_attr attributes;
    // The largest value leaves a field to the server. Only fragsize is chosen, so that data comes
    // in pieces of pieceMs and the read times are about that fine.
    attributes.maxlength = std::uint32_t(-1);
    attributes.tlength = std::uint32_t(-1);
    attributes.prebuf = std::uint32_t(-1);
    attributes.minreq = std::uint32_t(-1);
    attributes.fragsize = std::uint32_t(m_pieceFrames * BytesPerFrame);
    int error = 0;
    m_stream = pa_simple_new(server.toUtf8().constData(), "koulingban-recorder", PA_STREAM_RECORD,
                             source.toUtf8().constData(), "recorder", &format, nullptr, &attributes, &error);
    if (!m_stream) {
        m_error = QString::fromUtf8(pa_strerror(error));
        return;
    }
    // Room for a minute, so that appending does not have to move the recording before then.
    m_pcm.reserve(qsizetype(Rate) * BytesPerFrame * 60);
    m_thread = std::thread([this] { run(); });
}

SinkRecorder::~SinkRecorder()
{
    finish();
    if (m_stream)
        pa_simple_free(m_stream);
}

qint64 SinkRecorder::now()
{
    timespec at{};
    ::clock_gettime(CLOCK_MONOTONIC, &at);
    return qint64(at.tv_sec) * 1'000'000'000 + at.tv_nsec;
}

// The flag is looked at between reads, so finish() may wait for a piece to fill. A failed read
// ends the thread and keeps what was recorded.
void SinkRecorder::run()
{
    QByteArray chunk(m_pieceFrames * BytesPerFrame, '\0');
    while (!m_stopping) {
        int error = 0;
        if (pa_simple_read(m_stream, chunk.data(), std::size_t(chunk.size()), &error) < 0) {
            const std::lock_guard lock(m_mutex);
            m_error = QString::fromUtf8(pa_strerror(error));
            return;
        }
        // Taken before the lock, so that waiting for a reader of the data does not make the piece
        // look late.
        const qint64 at = now();
        const std::lock_guard lock(m_mutex);
        m_pcm.append(chunk);
        // The count is the frame just past this piece: pieces of 480 give 480, 960, 1440.
        m_reads.emplace_back(at, m_pcm.size() / BytesPerFrame);
    }
}

QString SinkRecorder::error() const
{
    const std::lock_guard lock(m_mutex);
    return m_error;
}

bool SinkRecorder::waitForSound()
{
    // Waits for one second of frames, for about ten seconds at most.
    for (int waited = 0; frames() < Rate && waited < 10000 && ok(); waited += 10)
        QThread::msleep(10);
    return frames() >= Rate;
}

void SinkRecorder::finish()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
}

QByteArray SinkRecorder::pcm() const
{
    const std::lock_guard lock(m_mutex);
    // A deep copy. A shared one would make the next append in run() copy the whole recording while
    // it holds the lock.
    return QByteArray(m_pcm.constData(), m_pcm.size());
}

qint64 SinkRecorder::frames() const
{
    const std::lock_guard lock(m_mutex);
    return m_pcm.size() / BytesPerFrame;
}

qint64 SinkRecorder::readTimeOf(qint64 frame) const
{
    const std::lock_guard lock(m_mutex);
    // Finds the piece that holds the frame: with ends at 480 and 960, frame 480 is in the second.
    // A frame not yet recorded gives 0.
    const auto it = std::upper_bound(m_reads.begin(), m_reads.end(), frame,
                                     [](qint64 f, const auto& read) { return f < read.second; });
    return it == m_reads.end() ? 0 : it->first;
}

qint64 SinkRecorder::timeOf(qint64 frame) const
{
    const std::lock_guard lock(m_mutex);
    const auto it = std::upper_bound(m_reads.begin(), m_reads.end(), frame,
                                     [](qint64 f, const auto& read) { return f < read.second; });
    // Counts back from the piece's end: at a Rate of 48000, frame 720 of a piece ending at 960
    // lies 5 ms before its read.
    return it == m_reads.end() ? 0 : it->first - (it->second - frame) * 1'000'000'000LL / Rate;
}

qint64 SinkRecorder::frameAt(qint64 ns) const
{
    const std::lock_guard lock(m_mutex);
    // The first read at or after ns is counted back from in the same way. A time after the last
    // read gives the end of the recording.
    for (const auto& [at, upTo] : m_reads) {
        if (at >= ns)
            return std::max<qint64>(0, upTo - (at - ns) * Rate / 1'000'000'000LL);
    }
    return m_pcm.size() / BytesPerFrame;
}

double SinkRecorder::likeness(const QByteArray& sound, qint64 fromFrame, qint64 toFrame) const
{
    return bestMatch(sound, fromFrame, toFrame).likeness;
}

// Slides a stretch of the sound's first channel over the recording and scores each place by
// normalised correlation, so loudness does not matter and an exact copy scores 1. toFrame is the
// last start tried.
SinkRecorder::Match SinkRecorder::bestMatch(const QByteArray& sound, qint64 fromFrame, qint64 toFrame) const
{
    // The sink's monitor may miss the first milliseconds of a stream; 50 ms after them tell enough.
    constexpr qint64 Skip = Rate / 200;
    // At most 50 ms; a sound no longer than the skipped part gives an empty match.
    const qint64 length = std::min<qint64>(Rate / 20, sound.size() / BytesPerFrame - Skip);
    if (length <= 0)
        return {};
    const QByteArray recorded = pcm();
    QList<double> shape(length);
    double shapeEnergy = 0;
    for (qint64 i = 0; i < length; ++i) {
        shape[i] = sample(sound, Skip + i, 0);
        shapeEnergy += shape[i] * shape[i];
    }
    Match best;
    const qint64 last = std::min(toFrame, recorded.size() / BytesPerFrame - length);
    for (qint64 at = std::max<qint64>(0, fromFrame); at <= last; ++at) {
        double dot = 0;
        double energy = 0;
        for (qint64 i = 0; i < length; ++i) {
            const double x = sample(recorded, at + i, 0);
            dot += x * shape[i];
            energy += x * x;
        }
        // Silence in the recording is passed over, as it would divide by zero. Of equal scores the
        // earliest stays.
        if (energy > 0 && dot / std::sqrt(energy * shapeEnergy) > best.likeness)
            best = {at, dot / std::sqrt(energy * shapeEnergy)};
    }
    return best;
}

double SinkRecorder::sample(const QByteArray& pcm, qint64 frame, int channel)
{
    // Scales to -1 up to just under 1. The frame is not checked here, so callers keep it within
    // the data.
    return reinterpret_cast<const qint16*>(pcm.constData())[frame * 2 + channel] / 32768.0;
}

double SinkRecorder::peak(const QByteArray& pcm, qint64 from, qint64 to)
{
    double p = 0;
    for (qint64 i = std::max<qint64>(0, from); i < std::min<qint64>(to, pcm.size() / BytesPerFrame); ++i)
        p = std::max({p, std::abs(sample(pcm, i, 0)), std::abs(sample(pcm, i, 1))});
    return p;
}

QList<qint64> SinkRecorder::onsets(const QByteArray& pcm)
{
    // Windows of 2 ms; an incomplete one at the end is left out.
    constexpr qint64 Window = Rate / 500;
    const qint64 windows = pcm.size() / BytesPerFrame / Window;
    QList<double> loudness(windows, 0.0);
    for (qint64 w = 0; w < windows; ++w)
        loudness[w] = peak(pcm, w * Window, (w + 1) * Window);
    QList<qint64> found;
    qint64 quietUntil = 0;
    for (qint64 w = 3; w < windows; ++w) {
        if (w < quietUntil)
            continue;
        // The window right before is left out, since an attack may already have begun in it. With
        // 0.1 as the louder of these two, the current one must pass 0.18.
        const double before = std::max(loudness[w - 3], loudness[w - 2]);
        if (loudness[w] > 0.12 && loudness[w] > 1.8 * before) {
            qint64 frame = w * Window;
            // Ends within the window, whose peak is known to be above 0.12.
            while (peak(pcm, frame, frame + 1) <= 0.1)
                ++frame;
            found.append(frame);
            // Looks again 12 windows on, 24 ms, so one knock is not counted twice.
            quietUntil = w + 12;
        }
    }
    return found;
}

QList<qint64> SinkRecorder::onsetsAfterQuiet(const QByteArray& pcm)
{
    QList<qint64> found;
    // Starts at zero, so a sound at the very beginning does not count without quiet before it.
    qint64 quietRun = 0;
    const qint64 frames = pcm.size() / BytesPerFrame;
    for (qint64 i = 0; i < frames; ++i) {
        if (peak(pcm, i, i + 1) > QuietLevel) {
            if (quietRun >= QuietFrames)
                found.append(i);
            quietRun = 0;
        } else {
            ++quietRun;
        }
    }
    return found;
}

QByteArray SinkRecorder::fromFirstQuiet(const QByteArray& pcm)
{
    const qint64 frames = pcm.size() / BytesPerFrame;
    qint64 quietRun = 0;
    for (qint64 i = 0; i < frames; ++i) {
        quietRun = peak(pcm, i, i + 1) > QuietLevel ? 0 : quietRun + 1;
        // The run began quietRun - 1 frames ago: 960 quiet frames ending at frame 1459 cut the
        // data at frame 500.
        if (quietRun == QuietFrames)
            return pcm.mid((i + 1 - quietRun) * BytesPerFrame);
    }
    return {};
}

} // namespace klb
