/*
 * Stands in for a sound output until load() runs the loader, at most once, and hands calls on to
 * the result. Players made before that wait in m_waiting and are each given a real player by
 * load(). orphan() and forget() cut the link from either side, so neither object is left pointing
 * at a destroyed one.
 */
#include "deferredsound.h"

#include "deferredplayer.h"

#include <utility>

namespace klb {

DeferredSound::DeferredSound(Loader load, QObject* parent)
    : QObject(parent)
    , m_load(std::move(load))
{
}

DeferredSound::~DeferredSound()
{
    for (DeferredPlayer* player : std::as_const(m_waiting))
        player->orphan();
}

std::unique_ptr<SoundPlayer> DeferredSound::createPlayer()
{
    if (m_output)
        return m_output->createPlayer();
    auto player = std::make_unique<DeferredPlayer>(*this);
    // One made after a failed load has nothing to wait for and stays silent, also past this one.
    if (m_tried)
        player->orphan();
    else
        m_waiting.append(player.get());
    return player;
}

void DeferredSound::warmUp()
{
    if (load())
        m_output->warmUp();
}

void DeferredSound::onAvailability(AvailabilityHandler handler)
{
    if (m_output) {
        m_output->onAvailability(std::move(handler));
        return;
    }
    m_availability = std::move(handler);
    if (m_tried && m_availability)
        m_availability(false);
}

bool DeferredSound::load()
{
    if (m_tried)
        return m_output != nullptr;
    // Set before the loader runs: a load() called from inside it returns false instead of loading
    // twice.
    m_tried = true;
    if (m_load)
        m_output = m_load();
    const QList<DeferredPlayer*> waiting = std::exchange(m_waiting, {});
    for (DeferredPlayer* player : waiting)
        player->orphan();
    if (!m_output) {
        if (m_availability)
            m_availability(false);
        return false;
    }
    // Passed on before the waiting players are attached, so the handler is in place while theirs
    // are made.
    if (m_availability)
        m_output->onAvailability(std::exchange(m_availability, {}));
    for (DeferredPlayer* player : waiting)
        player->attach(m_output->createPlayer());
    return true;
}

void DeferredSound::forget(DeferredPlayer* player)
{
    m_waiting.removeOne(player);
}

} // namespace klb
