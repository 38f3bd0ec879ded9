#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

struct pa_simple;

namespace klb {

// What a sound server's sink renders, recorded from its monitor as 48 kHz stereo s16 in 5 ms pieces
// on a thread of its own, each piece stamped as its read returns, so that recorded frames can be
// placed in time. For the tests and the benchmarks alike. Larger pieces (pieceMs) leave PipeWire's graph
// at the size the players ask for: a 5 ms reader holds it at 256 frames.
class SinkRecorder final {
public:
    static constexpr int Rate = 48000;

    explicit SinkRecorder(const QString& server, const QString& source = QStringLiteral("nullsink.monitor"),
                          int pieceMs = 5);
    ~SinkRecorder();
    Q_DISABLE_COPY_MOVE(SinkRecorder)

    // CLOCK_MONOTONIC nanoseconds, shared by the processes on one machine, so play times, click times
    // and recording times compare.
    static qint64 now();

    bool ok() const { return m_stream != nullptr; }
    QString error() const;
    // Waits until a second has been recorded: the recording runs.
    bool waitForSound();
    void finish();

    // What has been recorded so far.
    QByteArray pcm() const;
    qint64 frames() const;
    // When a recorded frame was rendered, at the latest; and when the read that held it returned.
    qint64 timeOf(qint64 frame) const;
    qint64 readTimeOf(qint64 frame) const;
    // The first recorded frame rendered at or after a moment (now() time).
    qint64 frameAt(qint64 ns) const;
    // How closely the recording holds the start of a sound (PCM in the recording's format) at its
    // best placement between two frames: the normalised correlation of the first channel, 1 for the
    // sound alone. Another sound playing with it lowers it less than the loudness of onsets() rises.
    double likeness(const QByteArray& sound, qint64 fromFrame, qint64 toFrame) const;
    // Where that best placement is: the recorded frame the sound's 5th ms lies on.
    struct Match {
        qint64 at = -1;
        double likeness = 0;
    };
    Match bestMatch(const QByteArray& sound, qint64 fromFrame, qint64 toFrame) const;

    static double sample(const QByteArray& pcm, qint64 frame, int channel);
    static double peak(const QByteArray& pcm, qint64 from, qint64 to);
    // Where knocks start: the first frame above 0.1 where the loudness of 2 ms jumps well above what
    // rang 4-6 ms before (one knock only ever decays), so also where knocks overlap.
    static QList<qint64> onsets(const QByteArray& pcm);
    // Where sounds start out of silence: the first frame above 0.1 after at least 20 ms at or below it.
    static QList<qint64> onsetsAfterQuiet(const QByteArray& pcm);
    // The recording from the start of its first 20 ms of silence: one begun inside a knock, or inside what the
    // server still held of one, counts none of it.
    static QByteArray fromFirstQuiet(const QByteArray& pcm);

private:
    void run();

    pa_simple* m_stream = nullptr;
    QString m_error;
    int m_pieceFrames;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QByteArray m_pcm;
    std::vector<std::pair<qint64, qint64>> m_reads; // stamp, frames recorded by then
};

} // namespace klb
