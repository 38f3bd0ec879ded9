#pragma once

#include "decodedsound.h"
#include "spscring.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace klb {

// The one stream's mix: the knocks and the bell as they were started, over the chant round and round.
// The UI thread starts and stops sounds; PipeWire's real-time thread calls mix() each cycle for exactly
// the frames the cycle asks for. mix() neither locks nor allocates, and nothing it reads is freed while
// it may run.
class PwMixer final {
public:
    static constexpr int Voices = 32;
    static constexpr int Loops = 4;
    static constexpr std::int64_t FadeFrames = 720; // 15 ms at 48 kHz: a loop starts and stops without a click

    // UI thread. False when the real-time side has not taken the commands before (a full ring).
    bool playOnce(const DecodedSound* sound);
    bool playLoop(const void* owner, const DecodedSound* sound);
    bool stop(const void* owner);
    void setVolume(bool looping, int percent);

    // Real-time thread: interleaved stereo, frames of it.
    void mix(std::int16_t* out, std::uint32_t frames);
    // Real-time thread: the last frames mixed were never heard (a graph that shrank plays only the head of
    // the buffer written at its old size); what plays steps back so that they come again.
    void takeBack(std::uint32_t frames);

    // Any thread: what has been written, and how much of it came from a loop (for tests and the bench).
    std::uint64_t framesWritten() const { return m_written.load(std::memory_order_relaxed); }
    std::uint64_t loopFramesWritten() const { return m_loopWritten.load(std::memory_order_relaxed); }
    // Nothing sounds: no voice, no loop.
    bool silent() const { return m_silent.load(std::memory_order_relaxed); }

private:
    enum class Kind : std::uint8_t { once, loop, stop };
    struct Command {
        Kind kind = Kind::once;
        const DecodedSound* sound = nullptr;
        const void* owner = nullptr;
    };
    struct Voice {
        const DecodedSound* sound = nullptr;
        std::size_t at = 0;
    };
    struct Loop {
        const void* owner = nullptr;
        const DecodedSound* sound = nullptr;
        std::size_t at = 0;
        std::int64_t age = 0;      // frames since it started, for its fade in
        std::int64_t fadeOut = -1; // frames left of its fade out, -1 while it plays on
    };

    void take(const Command& command);
    void addOnce(std::int32_t* sum, std::uint32_t frames, float gain);
    void addLoops(std::int32_t* sum, std::uint32_t frames, float gain);

    SpscRing<Command, 256> m_commands;
    std::atomic<float> m_onceGain{1.0F};
    std::atomic<float> m_loopGain{1.0F};
    std::array<Voice, Voices> m_voices{};
    std::array<Loop, Loops> m_loops{};
    std::atomic<std::uint64_t> m_written{0};
    std::atomic<std::uint64_t> m_loopWritten{0};
    std::atomic<bool> m_silent{true};
};

} // namespace klb
