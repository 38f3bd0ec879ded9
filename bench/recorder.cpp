/*
 * Records stereo sound from a PulseAudio source on a thread of its own and notes when each piece
 * arrived, so that a frame in the recording can be matched to a moment on the monotonic clock. The
 * constructor connects and starts the thread, run appends until stop is called, and the readers
 * take the same mutex, so they may be called during recording.
 */
#include "recorder.h"

#include "benchclock.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>

namespace klb {

namespace {
// Five milliseconds of sound: 240 frames if Rate is 48000.
constexpr int ChunkFrames = Recorder::Rate * 5 / 1000;
}

// On failure the error text is set and no thread is started; stop and the destructor cope with
// that.
Recorder::Recorder(const std::string& server, const std::string& source)
{
    const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, Rate, 2};
    pa_buffer_attr attributes;
    attributes.maxlength = std::uint32_t(-1);
    attributes.tlength = std::uint32_t(-1);
    attributes.prebuf = std::uint32_t(-1);
    attributes.minreq = std::uint32_t(-1);
    // The one size that matters for recording, in bytes at 4 per frame; the others are left to the
    // server. Small pieces keep the noted times close to the sound's arrival.
    attributes.fragsize = ChunkFrames * 4;
    int error = 0;
    m_stream = pa_simple_new(server.c_str(), "koulingban-bench", PA_STREAM_RECORD, source.c_str(), "recorder",
                             &sampleFormat, nullptr, &attributes, &error);
    if (!m_stream) {
        m_error = pa_strerror(error);
        return;
    }
    // Room for two minutes, so that the vector need not grow and copy itself in the middle of a
    // recording.
    m_pcm.reserve(std::size_t(Rate) * 2 * 120);
    m_thread = std::thread([this] { run(); });
}

Recorder::~Recorder()
{
    // The thread has to be joined before the stream it reads from is freed.
    stop();
    if (m_stream)
        pa_simple_free(m_stream);
}

void Recorder::run()
{
    std::vector<std::int16_t> chunk(ChunkFrames * 2);
    while (!m_stopping) {
        int error = 0;
        if (pa_simple_read(m_stream, chunk.data(), chunk.size() * 2, &error) < 0) {
            m_error = pa_strerror(error);
            return;
        }
        // Taken before the lock, so that waiting for a reader does not shift it.
        const std::int64_t at = monotonicNs();
        std::lock_guard lock(m_mutex);
        m_pcm.insert(m_pcm.end(), chunk.begin(), chunk.end());
        m_reads.emplace_back(at, m_pcm.size() / 2);
    }
}

// The flag is looked at between reads, so this waits for the read in progress. Calling it again
// does nothing more.
void Recorder::stop()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<float> Recorder::levels() const
{
    std::lock_guard lock(m_mutex);
    std::vector<float> out(m_pcm.size() / 2);
    // The louder channel counts. Widening to int first lets -32768 become 32768, which gives
    // exactly 1.0.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = float(std::max(std::abs(int(m_pcm[2 * i])), std::abs(int(m_pcm[2 * i + 1])))) / 32768.0f;
    return out;
}

// Each read is stored with the total of frames after it, so the first total above the frame marks
// the read that brought it. With totals 240 and 480, frame 239 belongs to the first and 240 to the
// second. A frame not yet recorded gives 0.
std::int64_t Recorder::readTimeOf(std::size_t frame) const
{
    std::lock_guard lock(m_mutex);
    const auto it = std::upper_bound(m_reads.begin(), m_reads.end(), frame,
                                     [](std::size_t f, const auto& read) { return f < read.second; });
    return it == m_reads.end() ? 0 : it->first;
}

std::size_t Recorder::frames() const
{
    std::lock_guard lock(m_mutex);
    return m_pcm.size() / 2;
}

} // namespace klb
