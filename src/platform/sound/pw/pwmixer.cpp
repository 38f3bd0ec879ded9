/*
 * Turns play and stop requests into 16-bit samples. The public calls made off the real-time thread
 * only push commands or store a gain; mix() drains the ring first, then adds loops and voices into
 * 32-bit sums and clamps them once. The voice and loop tables are touched by mix(), its helpers
 * and takeBack() alone, so they need no lock, while gains, counters and the silent flag cross
 * threads as relaxed atomics. A slot is free when its sound is null.
 */
#include "pwmixer.h"

#include <algorithm>
#include <cmath>

namespace klb {

namespace {

// Bounds the sum buffer on the stack, so a cycle of whatever length is mixed piece by piece
// without allocating.
constexpr std::size_t Chunk = 1024;

// The level the libpulse path sets: a server's volume is cubic in its percent.
float gainOf(int percent)
{
    // 50 percent gives 0.5 cubed, a gain of 0.125; 150 is clamped to 100 and gives 1.
    const float linear = float(std::clamp(percent, 0, 100)) / 100.0F;
    return linear * linear * linear;
}

} // namespace

bool PwMixer::playOnce(const DecodedSound* sound)
{
    // A null sound must not reach the ring, as null marks a free slot in the tables.
    return sound && m_commands.push({Kind::once, sound, nullptr});
}

bool PwMixer::playLoop(const void* owner, const DecodedSound* sound)
{
    return sound && m_commands.push({Kind::loop, sound, owner});
}

bool PwMixer::stop(const void* owner)
{
    return m_commands.push({Kind::stop, nullptr, owner});
}

void PwMixer::setVolume(bool looping, int percent)
{
    (looping ? m_loopGain : m_onceGain).store(gainOf(percent), std::memory_order_relaxed);
}

void PwMixer::take(const Command& command)
{
    switch (command.kind) {
    case Kind::once: {
        // With every voice busy the oldest gives way, as a new knock covers it anyway.
        auto free = std::find_if(m_voices.begin(), m_voices.end(), [](const Voice& v) { return !v.sound; });
        // The voice with the most frames played is taken.
        if (free == m_voices.end())
            free = std::max_element(m_voices.begin(), m_voices.end(),
                                    [](const Voice& a, const Voice& b) { return a.at < b.at; });
        *free = {command.sound, 0};
        break;
    }
    case Kind::loop: {
        // A loop that is fading out does not count as playing: started again, it takes another
        // slot and comes in over its own fade.
        for (Loop& loop : m_loops) {
            if (loop.owner == command.owner && loop.sound == command.sound && loop.fadeOut < 0)
                return; // already playing
        }
        auto free = std::find_if(m_loops.begin(), m_loops.end(), [](const Loop& l) { return !l.sound; });
        if (free != m_loops.end())
            *free = {command.owner, command.sound, 0, 0, -1};
        break;
    }
    case Kind::stop:
        for (Loop& loop : m_loops) {
            // The fade out starts at the level the fade in had reached. Stopped at age 240, a loop
            // is at 240/720 and gets 240 frames to go down from there; at age 0 it gets none and
            // is dropped unheard.
            if (loop.sound && loop.owner == command.owner && loop.fadeOut < 0)
                loop.fadeOut = std::min(FadeFrames, loop.age);
        }
        break;
    }
}

void PwMixer::addOnce(std::int32_t* sum, std::uint32_t frames, float gain)
{
    for (Voice& voice : m_voices) {
        if (!voice.sound)
            continue;
        const std::int16_t* from = voice.sound->samples.data() + 2 * voice.at;
        // The last piece is cut to what remains: of 1500 frames, 1024 are added first and 476
        // next.
        const std::size_t n = std::min<std::size_t>(frames, voice.sound->frames() - voice.at);
        for (std::size_t i = 0; i < 2 * n; ++i)
            sum[i] += std::int32_t(std::lround(float(from[i]) * gain));
        voice.at += n;
        if (voice.at >= voice.sound->frames())
            voice = {};
    }
}

void PwMixer::addLoops(std::int32_t* sum, std::uint32_t frames, float gain)
{
    for (Loop& loop : m_loops) {
        // An empty sound has no frame to read, and the wrap below, which tests for equality, would
        // not catch it.
        if (!loop.sound || loop.sound->frames() == 0)
            continue;
        std::uint32_t done = 0;
        while (done < frames) {
            // Tested before each frame, so a fade that ends mid-piece frees its slot there and
            // only the frames really added are counted.
            if (loop.fadeOut == 0) {
                loop = {};
                break;
            }
            const std::int16_t* from = loop.sound->samples.data() + 2 * loop.at;
            float fade = 1.0F;
            if (loop.age < FadeFrames)
                fade = float(loop.age) / float(FadeFrames);
            if (loop.fadeOut > 0)
                fade = std::min(fade, float(loop.fadeOut) / float(FadeFrames));
            const std::size_t i = 2 * std::size_t(done);
            sum[i] += std::int32_t(std::lround(float(from[0]) * gain * fade));
            sum[i + 1] += std::int32_t(std::lround(float(from[1]) * gain * fade));
            ++done;
            ++loop.age;
            if (loop.fadeOut > 0)
                --loop.fadeOut;
            if (++loop.at == loop.sound->frames())
                loop.at = 0;
        }
        m_loopWritten.fetch_add(done, std::memory_order_relaxed);
    }
}

void PwMixer::takeBack(std::uint32_t frames)
{
    for (Voice& voice : m_voices) {
        if (voice.sound)
            voice.at -= std::min<std::size_t>(voice.at, frames);
    }
    // Only a loop that is still past its fade in after the step back is moved: for 1024 frames it
    // must be at least 1744 old.
    for (Loop& loop : m_loops) {
        // A fade in or out is short: one taken back whole would only sound twice.
        if (!loop.sound || loop.fadeOut >= 0 || loop.age < FadeFrames + std::int64_t(frames))
            continue;
        // Never zero here: addLoops() leaves an empty sound's age at 0, which the check above
        // turns away.
        const std::size_t n = loop.sound->frames();
        // Adding n first keeps the unsigned sum from going below zero. With n 1000, at 100 and
        // 2300 frames back, it is (100 + 1000 - 300) % 1000 = 800.
        loop.at = (loop.at + n - frames % n) % n;
        loop.age -= frames;
        m_loopWritten.fetch_sub(frames, std::memory_order_relaxed);
    }
}

void PwMixer::mix(std::int16_t* out, std::uint32_t frames)
{
    while (auto command = m_commands.pop())
        take(*command);
    const float onceGain = m_onceGain.load(std::memory_order_relaxed);
    const float loopGain = m_loopGain.load(std::memory_order_relaxed);
    std::array<std::int32_t, 2 * Chunk> sum{};
    for (std::uint32_t done = 0; done < frames;) {
        const auto n = std::uint32_t(std::min<std::size_t>(Chunk, frames - done));
        std::fill_n(sum.begin(), 2 * n, 0);
        addLoops(sum.data(), n, loopGain);
        addOnce(sum.data(), n, onceGain);
        // Clamped only after everything is added, so opposite peaks can cancel: 30000 + 10000 -
        // 10000 stays 30000.
        for (std::uint32_t i = 0; i < 2 * n; ++i)
            out[2 * std::size_t(done) + i] = std::int16_t(std::clamp(sum[i], -32768, 32767));
        done += n;
    }
    m_written.fetch_add(frames, std::memory_order_relaxed);
    // Worked out after mixing, so a sound that ended in this call no longer counts.
    const bool silent = std::none_of(m_voices.begin(), m_voices.end(), [](const Voice& v) { return v.sound; }) &&
                        std::none_of(m_loops.begin(), m_loops.end(), [](const Loop& l) { return l.sound; });
    m_silent.store(silent, std::memory_order_relaxed);
}

} // namespace klb
