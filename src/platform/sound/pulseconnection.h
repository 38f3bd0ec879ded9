#pragma once

#include "audiothread.h"

#include <QString>

#include <functional>

struct pa_context;

namespace klb {

// The one connection to the sound server, on the audio thread. Connects when sound is wanted; when
// the server is not there or goes away it says so once and tries again with a growing pause for as
// long as sound is wanted, and says so once more when it is back.
class PulseConnection final {
public:
    struct Handlers {
        std::function<void(pa_context*, bool serverRewinds)> ready; // serverRewinds: the server is PulseAudio
        std::function<void()> lost;                                 // streams are gone with it
        std::function<void(const QString&)> say;                    // a console line
        std::function<void(bool)> reachable;                        // each time the server is lost or back
    };

    PulseConnection(AudioThread& thread, Handlers handlers);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Sound is wanted now: connects if it is not connected and no retry is waiting.
    void want();
    // Sound is wanted until told otherwise: retries go on by themselves.
    void keepWanting(bool wanting);
    pa_context* context() const { return m_ready ? m_context : nullptr; }
    // Connecting, or a retry is waiting.
    bool busy() const;
    void close();

private:
    void connect();
    void stateChanged();
    void drop(const QString& why);

    AudioThread& m_thread;
    Handlers m_handlers;
    pa_context* m_context = nullptr;
    bool m_ready = false;
    bool m_reported = false;
    bool m_wantedSinceTry = false;
    bool m_keepWanting = false;
    long long m_backoffUs;
    LoopTimer m_retry;
};

} // namespace klb
