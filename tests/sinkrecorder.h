#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

#include <utility>

namespace klb {

// What a sound server's null sink renders, recorded through parec as 48 kHz stereo s16, with the time
// each piece arrived so that recorded frames can be placed in time.
class SinkRecorder final {
public:
    static constexpr int Rate = 48000;

    explicit SinkRecorder(const QString& server);
    ~SinkRecorder();
    Q_DISABLE_COPY_MOVE(SinkRecorder)

    // Steady-clock nanoseconds, shared by the processes on one machine, so play times and recording
    // times compare.
    static qint64 now();

    // Waits until a second has been recorded: the recording runs.
    bool waitForSound();
    void finish();

    const QByteArray& pcm() const { return m_pcm; }
    qint64 frames() const { return m_pcm.size() / 4; }
    // When a recorded frame was rendered, at the latest.
    qint64 timeOf(qint64 frame) const;
    // The first recorded frame rendered at or after a moment (now() time).
    qint64 frameAt(qint64 ns) const;
    // How closely the recording holds the start of a sound (PCM in the recording's format) at its
    // best placement between two frames: the normalised correlation of the first channel, 1 for the
    // sound alone. Another sound playing with it lowers it less than the loudness of onsets() rises.
    double likeness(const QByteArray& sound, qint64 fromFrame, qint64 toFrame) const;

    static double sample(const QByteArray& pcm, qint64 frame, int channel);
    static double peak(const QByteArray& pcm, qint64 from, qint64 to);
    // Frames where a knock starts: the loudness jumps well above what rang just before; one knock
    // only ever decays. (The sink's monitor may miss the first milliseconds of a stream, so the click
    // itself is no reliable mark.)
    static QList<qint64> onsets(const QByteArray& pcm);

private:
    QProcess m_parec;
    QByteArray m_pcm;
    QList<std::pair<qint64, qint64>> m_arrivals;
};

} // namespace klb
