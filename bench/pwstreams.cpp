/*
 * Feeds two PipeWire playback streams from sounds in memory and measures how regularly the graph
 * calls them. connect sets a stream up; from then on PipeWire calls the process callback on its
 * data thread, where each cycle is first checked against the one before and then a buffer is
 * dequeued, filled and queued again. The mantra loops without end, while the knock waits for a
 * wanted time, plays once, fills in its record and may have itself paused through the loop's
 * thread. What the callbacks find goes into counters and records in the stream objects, which
 * printStream reports in part.
 */
#include "pwstreams.h"

#include <spa/param/audio/format-utils.h>
#include <spa/utils/result.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace pwbench {

namespace {

// Compares this cycle with the one before and keeps this one's clock for the next call. It must
// run once per process call, ahead of any early return, or the next cycle would look skipped or
// late. Without a position area just the cycle count goes up.
void noteCycle(Stream& s)
{
    s.cycles.fetch_add(1, std::memory_order_relaxed);
    if (!s.position)
        return;
    const spa_io_clock& c = s.position->clock;
    s.quanta.add(c.duration);
    // Zero means there is no earlier cycle to compare with: the first one, or the first after a
    // rest.
    if (s.lastDuration) {
        // The graph's position should move on by exactly the earlier cycle's length. After
        // position 4096 with 1024 frames, 5120 is expected and 6144 means one cycle was missed.
        if (c.position != s.lastPosition + s.lastDuration)
            s.skips.fetch_add(1, std::memory_order_relaxed);
        if (c.duration != s.lastDuration)
            s.quantumChanges.fetch_add(1, std::memory_order_relaxed);
        // A cycle that starts more than half a cycle after the one before ended, or before its middle.
        const int64_t expected = int64_t(s.lastDuration * 1000000000ull * c.rate.num / std::max(1u, c.rate.denom));
        // For 1024 frames at 48000 Hz the expected gap is about 21.3 ms. A gap of 33 ms is late by
        // more than half of that and counts as late; one of 10 ms counts as early; 25 ms is
        // neither, yet can still raise the worst lateness.
        const int64_t gap = int64_t(c.nsec) - s.lastNsec;
        const int64_t late = gap - expected;
        if (late > expected / 2) {
            // fetch_add returns the count before this cycle, which serves as the slot. The first
            // eight are kept in detail, later ones are just counted.
            const uint64_t n = s.lateCycles.fetch_add(1, std::memory_order_relaxed);
            if (n < std::size(s.late))
                s.late[n] = {gap / 1000, s.lastDuration, c.duration};
        } else if (gap < expected / 2) {
            const uint64_t n = s.earlyCycles.fetch_add(1, std::memory_order_relaxed);
            if (n < std::size(s.early))
                s.early[n] = {gap / 1000, s.lastDuration, c.duration};
        }
        if (late / 1000 > s.worstLateUs.load(std::memory_order_relaxed))
            s.worstLateUs.store(late / 1000, std::memory_order_relaxed);
    }
    s.lastPosition = c.position;
    s.lastDuration = c.duration;
    s.lastNsec = int64_t(c.nsec);
}

// How many frames to hand over this cycle, and where.
int16_t* frameSpace(pw_buffer* b, uint32_t& frames)
{
    // With MAP_BUFFERS set in connect, PipeWire maps this memory itself. Samples are interleaved,
    // so one data plane holds both channels.
    spa_data& d = b->buffer->datas[0];
    if (!d.data)
        return nullptr;
    frames = d.maxsize / Stride;
    // Zero means the graph made no request, and the whole buffer is filled. With room for 2048
    // frames and 1024 requested, 1024 are handed over.
    if (b->requested)
        frames = std::min<uint32_t>(frames, uint32_t(b->requested));
    return static_cast<int16_t*>(d.data);
}

// The chunk tells the consumer which bytes are valid: 1024 frames are 4096 bytes from offset 0. It
// has to be set before the buffer is queued, since the buffer belongs to PipeWire again
// afterwards.
void queue(Stream& s, pw_buffer* b, uint32_t frames)
{
    spa_data& d = b->buffer->datas[0];
    d.chunk->offset = 0;
    d.chunk->stride = Stride;
    d.chunk->size = frames * Stride;
    pw_stream_queue_buffer(s.stream, b);
}

// Runs on the data thread, so it neither locks, allocates nor prints. A dequeued buffer goes back
// on every path, even unfilled, or the stream would run out of buffers. The sound must have at
// least one frame.
void onMantraProcess(void* data)
{
    auto& s = *static_cast<Stream*>(data);
    noteCycle(s);
    pw_buffer* b = pw_stream_dequeue_buffer(s.stream);
    if (!b) {
        s.noBuffer.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    uint32_t frames = 0;
    int16_t* out = frameSpace(b, frames);
    if (!out)
        return (void)pw_stream_queue_buffer(s.stream, b);
    // Round and round: copy up to the end, then from the start.
    for (uint32_t done = 0; done < frames;) {
        // With a sound of 1000 frames, s.at at 900 and 256 frames to fill, the first pass copies
        // 100 and the second 156, leaving s.at at 156.
        const uint32_t n = std::min(frames - done, s.pcm->frames() - s.at);
        std::memcpy(out + done * Channels, s.pcm->samples.data() + size_t(s.at) * Channels, size_t(n) * Stride);
        done += n;
        s.at = (s.at + n) % s.pcm->frames();
    }
    queue(s, b, frames);
}

// Moves through three states, one step per buffer: idle, playing until the sound is used up, then
// finished for one more buffer. Silence fills whatever the sound does not, so the stream keeps
// delivering full buffers while idle. A sound of 2500 frames in buffers of 1024 takes three, the
// third with 452 frames of sound and 572 of silence; the fourth closes the record.
void onKnockProcess(void* data)
{
    auto& k = *static_cast<Knock*>(data);
    noteCycle(k);
    pw_buffer* b = pw_stream_dequeue_buffer(k.stream);
    if (!b) {
        k.noBuffer.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    uint32_t frames = 0;
    int16_t* out = frameSpace(b, frames);
    if (!out)
        return (void)pw_stream_queue_buffer(k.stream, b);
    // Also the number of the record in use. It stays put until the knock is closed, so the start,
    // the hand-over and the end all write to the same record.
    const uint32_t index = k.done.load(std::memory_order_relaxed);
    const int64_t wanted = k.wantedNs.load(std::memory_order_acquire);
    // A nonzero wanted time starts a knock, but not while another is under way and not when the
    // records are used up.
    if (!k.playing && !k.finished && wanted && index < k.records.size()) {
        k.playing = true;
        k.at = 0;
        KnockRecord& r = k.records[index];
        r.wantedNs = wanted;
        r.quantum = k.position ? k.position->clock.duration : 0;
        pw_time t{};
        if (pw_stream_get_time_n(k.stream, &t, sizeof t) == 0) {
            r.delayFrames = t.delay;
            r.timeRateDenom = t.rate.denom;
        }
    }
    uint32_t n = 0;
    if (k.playing) {
        n = std::min(frames, k.pcm->frames() - k.at);
        // A muted knock goes through the same steps and timing, just with zeros for sound.
        if (k.mute)
            std::memset(out, 0, size_t(n) * Stride);
        else
            std::memcpy(out, k.pcm->samples.data() + size_t(k.at) * Channels, size_t(n) * Stride);
        k.at += n;
    }
    std::memset(out + size_t(n) * Channels, 0, size_t(frames - n) * Stride);
    // Taken before queueing, as the states change below. k.at equals n only in the buffer that
    // started at frame 0; a sound shorter than one buffer is first and last at once.
    const bool first = k.playing && k.at == n;
    const bool last = k.playing && k.at == k.pcm->frames();
    const bool after = !k.playing && k.finished;
    queue(k, b, frames);
    // The time is read after queueing, so it includes the filling of the buffer.
    if (first)
        k.records[index].handedNs = nowNs();
    if (last) {
        k.playing = false;
        k.finished = true;
    } else if (after) {
        // The buffer after the knock's last: the last one has been taken, the stream can rest.
        KnockRecord& r = k.records[index];
        r.doneNs = nowNs();
        r.mantraSkips = k.mantra->skips.load(std::memory_order_relaxed);
        r.mantraLate = k.mantra->lateCycles.load(std::memory_order_relaxed);
        r.mantraNoBuffer = k.mantra->noBuffer.load(std::memory_order_relaxed);
        k.finished = false;
        k.lastDuration = 0; // a paused stream's next cycle is no late one
        k.wantedNs.store(0, std::memory_order_relaxed);
        // Comes after the record is complete and wantedNs is cleared. The release order lets a
        // thread that reads the new count with acquire see both, so its next request is not wiped
        // out by the clearing above.
        k.done.store(index + 1, std::memory_order_release);
        // Pausing a stream is not work for the realtime thread, so it is handed to the loop's
        // thread, where onDeactivate does it.
        if (!k.keepActive)
            pw_loop_signal_event(pw_thread_loop_get_loop(k.loop), k.deactivate);
    }
}

} // namespace

void onDeactivate(void* data, uint64_t)
{
    auto& k = *static_cast<Knock*>(data);
    pw_stream_set_active(k.stream, false);
}

namespace {

// PipeWire owns the area and may replace or withdraw it. A missing or too small one leaves
// position null, which noteCycle and the knock's quantum both allow for.
void onIoChanged(void* data, uint32_t id, void* area, uint32_t size)
{
    auto& s = *static_cast<Stream*>(data);
    if (id == SPA_IO_Position)
        s.position = size >= sizeof(spa_io_position) ? static_cast<spa_io_position*>(area) : nullptr;
}

void onStateChanged(void*, pw_stream_state, pw_stream_state state, const char* error)
{
    if (state == PW_STREAM_STATE_ERROR)
        std::fprintf(stderr, "pwnative: stream error: %s\n", error ? error : "?");
}

pw_stream_events streamEvents(void (*process)(void*))
{
    // Callbacks left null are skipped by PipeWire.
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = onStateChanged;
    e.io_changed = onIoChanged;
    e.process = process;
    return e;
}

} // namespace

extern const pw_stream_events MantraEvents = streamEvents(onMantraProcess);
extern const pw_stream_events KnockEvents = streamEvents(onKnockProcess);

// s.pcm must be set beforehand, since its rate goes into the format. PipeWire keeps the addresses
// of s and events, so both must outlive the stream and s must not move. If the loop already runs,
// its lock has to be held. When connecting fails, s.stream stays set for the caller to destroy.
bool connect(Stream& s, pw_thread_loop* loop, const pw_stream_events& events, const char* name, const char* role,
             const std::string& latency, bool inactive)
{
    pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                             PW_KEY_MEDIA_ROLE, role, PW_KEY_NODE_NAME, name, nullptr);
    if (!latency.empty())
        pw_properties_set(props, PW_KEY_NODE_LATENCY, latency.c_str());
    // Takes over props, even on failure, so they are not freed here.
    s.stream = pw_stream_new_simple(pw_thread_loop_get_loop(loop), name, props, &events, &s);
    if (!s.stream)
        return false;
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_S16;
    info.rate = s.pcm->rate;
    info.channels = Channels;
    info.position[0] = SPA_AUDIO_CHANNEL_FL;
    info.position[1] = SPA_AUDIO_CHANNEL_FR;
    uint8_t buffer[1024];
    spa_pod_builder b{};
    spa_pod_builder_init(&b, buffer, sizeof buffer);
    // The format offers a single rate; if the graph runs at another, PipeWire converts. The pod
    // lives in the stack buffer, which has to last just until pw_stream_connect returns.
    const spa_pod* params[1] = {spa_format_audio_raw_build(&b, SPA_PARAM_EnumFormat, &info)};
    // RT_PROCESS puts the process callbacks on the data thread rather than the loop's. An inactive
    // stream connects but gets no cycles until it is activated.
    auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS |
                                 (inactive ? PW_STREAM_FLAG_INACTIVE : 0));
    const int r = pw_stream_connect(s.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1);
    if (r < 0)
        std::fprintf(stderr, "pwnative: cannot connect %s: %s\n", name, spa_strerror(r));
    return r >= 0;
}

// Reads the quanta and the gap lists without any synchronisation, so the data thread must be done
// with the stream.
void printStream(const char* name, const Stream& s)
{
    std::printf("%s: cycles %llu, no buffer %llu, skipped cycles %llu, late cycles %llu (worst %lld us), "
                "early cycles %llu, quantum changes %llu, quanta %s\n",
                name, (unsigned long long)s.cycles.load(), (unsigned long long)s.noBuffer.load(),
                (unsigned long long)s.skips.load(), (unsigned long long)s.lateCycles.load(),
                (long long)s.worstLateUs.load(), (unsigned long long)s.earlyCycles.load(),
                (unsigned long long)s.quantumChanges.load(), s.quanta.text().c_str());
    auto gaps = [](const char* what, const Stream::Gap* g, uint64_t n) {
        for (uint64_t i = 0; i < n; ++i)
            std::printf("  %s cycle: %lld us after a cycle of %llu frames, itself of %llu\n", what,
                        (long long)g[i].gapUs, (unsigned long long)g[i].before, (unsigned long long)g[i].now);
    };
    // The counters run past the eight kept slots: with 20 late cycles, eight are listed.
    gaps("late", s.late, std::min<uint64_t>(s.lateCycles.load(), std::size(s.late)));
    gaps("early", s.early, std::min<uint64_t>(s.earlyCycles.load(), std::size(s.early)));
}

} // namespace pwbench
