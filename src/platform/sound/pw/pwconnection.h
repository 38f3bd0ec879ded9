#pragma once

#include <spa/utils/hook.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

struct pw_thread_loop;
struct pw_context;
struct pw_core;
struct pw_stream;

namespace klb {

class PwMixer;

// The app's one PipeWire stream, fed by a mixer on PipeWire's real-time thread with exactly the frames
// each cycle asks for, so that a change of the graph's size leaves no gap of the app's own. Its calls are
// made on the UI thread; they take the thread loop's lock only briefly, never the real-time thread's.
class PwConnection final {
public:
    static constexpr int Rate = 48000;

    // failed is called on PipeWire's thread loop when the server is lost or refuses the stream.
    // remote: the server's socket, empty for the default.
    PwConnection(PwMixer& mixer, std::string remote, std::function<void()> failed);
    ~PwConnection();
    PwConnection(const PwConnection&) = delete;
    PwConnection& operator=(const PwConnection&) = delete;

    // Reaches the server and connects the stream, inactive; false with no server.
    bool open();
    bool isOpen() const { return m_stream != nullptr; }
    // A running stream costs the graph a cycle every quantum: it runs only while something sounds.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // The graph's size the stream asks for: large (1024 frames, 21 ms) leaves a late cycle time to catch up
    // and costs the graph a quarter of the small one (256 frames, 5.3 ms), which a knock by hand wants to be
    // heard at once.
    void setSmallGraph(bool small);
    // Any thread: the frames the last cycle asked for.
    std::uint32_t cycleFrames() const { return m_cycleFrames.load(std::memory_order_relaxed); }

    // Real-time thread.
    void process();
    // Thread loop.
    void lost();

private:
    void close();

    PwMixer& m_mixer;
    std::string m_remote;
    std::function<void()> m_failed;
    pw_thread_loop* m_loop = nullptr;
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    pw_stream* m_stream = nullptr;
    spa_hook m_coreHook{};
    spa_hook m_streamHook{};
    bool m_active = false;
    bool m_small = false;
    std::uint32_t m_lastFrames = 0; // real-time thread
    std::atomic<std::uint32_t> m_cycleFrames{0};
    std::atomic<bool> m_lost{false};
};

} // namespace klb
