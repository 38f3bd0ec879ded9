/*
 * Turns the calls it gets into jobs for a SoundSession on the audio thread, copying sound names
 * into each job. Whether the server can be reached comes back through the mailbox, and a handler
 * hears of it when the state changes. Names given to prepare() are only noted until warmUp(),
 * which sends them on together; later ones go at once. Without a session, playing, stopping and
 * volume calls do nothing.
 */
#include "audioengine.h"

#include "audiothread.h"
#include "console.h"
#include "engineplayer.h"
#include "loopkeeper.h"
#include "mailbox.h"
#include "soundsession.h"

#include <pulse/thread-mainloop.h>

#include <utility>

namespace klb {

AudioEngine::AudioEngine(const QString& cacheDir, QObject* parent)
    : QObject(parent)
    , m_thread(std::make_unique<AudioThread>())
    , m_replies(new Mailbox(this))
{
    if (!m_thread->ok()) {
        Console::line(QStringLiteral("sound: cannot start the audio thread; staying silent"));
        // No handler can be set yet, so the failure is kept here for onAvailability() to pass on.
        m_available = false;
        return;
    }
    // Told on the audio thread; the engine outlives every call, as its destructor stops the thread first.
    m_session = std::make_unique<SoundSession>(
        *m_thread, [this](bool available) { m_replies->post([this, available] { reachable(available); }); });
    if (!cacheDir.isEmpty()) {
        m_keeper = std::make_unique<LoopKeeper>(
            cacheDir,
            [thread = m_thread.get(), session = m_session.get()](const QString& name, const QString& path) {
                thread->post([session, name, path] { session->useKept(name, path); });
            },
            &Console::line);
    }
}

AudioEngine::~AudioEngine()
{
    // The keeper posts to the audio thread; then nothing runs there any more once it is stopped, and
    // its objects go.
    m_keeper.reset();
    m_thread->stop();
    m_session.reset();
}

std::unique_ptr<SoundPlayer> AudioEngine::createPlayer()
{
    return std::make_unique<EnginePlayer<AudioEngine>>(*this);
}

void AudioEngine::warmUp()
{
    // Set even without a session. From here on prepare() hands over each new name itself.
    m_warm = true;
    if (!m_session)
        return;
    QStringList oneShots, loops;
    for (auto it = m_wanted.cbegin(); it != m_wanted.cend(); ++it)
        (it.value() ? loops : oneShots).append(it.key());
    if (m_keeper)
        m_keeper->keep(loops);
    m_thread->post([session = m_session.get(), oneShots] { session->warmUp(oneShots); });
}

void AudioEngine::onAvailability(AvailabilityHandler handler)
{
    m_availability = std::move(handler);
    // The state starts as available, so a new handler is called at once only when sound is already
    // known to be out.
    if (!m_available && m_availability)
        m_availability(false);
}

void AudioEngine::reachable(bool available)
{
    if (available == m_available)
        return;
    m_available = available;
    if (m_availability)
        m_availability(available);
}

bool AudioEngine::isIdle() const
{
    if (!m_session)
        return true;
    // A job counts as pending until it has finished. The loop's lock keeps the audio thread from
    // changing the session while it is read, and the second count catches a job posted meanwhile.
    // Never call this on the audio thread, where libpulse forbids taking that lock.
    if (m_thread->pending() > 0)
        return false;
    pa_threaded_mainloop* loop = m_thread->loop();
    pa_threaded_mainloop_lock(loop);
    const bool idle = m_session->idle();
    pa_threaded_mainloop_unlock(loop);
    return idle && m_thread->pending() == 0;
}

void AudioEngine::prepare(const QString& assetName, bool looping)
{
    if (assetName.isEmpty())
        return;
    // A name prepared twice keeps its latest looping value.
    m_wanted.insert(assetName, looping);
    if (m_warm && looping && m_keeper)
        m_keeper->keep({assetName});
    if (m_warm && !looping && m_session)
        m_thread->post([session = m_session.get(), assetName] { session->warmUp({assetName}); });
}

void AudioEngine::playOnce(const QString& assetName)
{
    if (m_session)
        m_thread->post([session = m_session.get(), assetName] { session->knock(assetName); });
}

void AudioEngine::playLoop(const void* owner, const QString& assetName)
{
    if (m_session)
        m_thread->post([session = m_session.get(), owner, assetName] { session->loop(owner, assetName); });
}

void AudioEngine::setVolume(bool looping, int percent)
{
    if (m_session)
        m_thread->post([session = m_session.get(), looping, percent] { session->setVolume(looping, percent); });
}

void AudioEngine::stop(const void* owner)
{
    if (m_session)
        m_thread->post([session = m_session.get(), owner] { session->stop(owner); });
}

} // namespace klb
