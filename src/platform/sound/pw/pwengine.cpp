/*
 * Turns requests to knock or loop into sounds in the mixer, and decides when the stream runs. A
 * request whose sound is not decoded yet waits in a hash while the worker decodes, and decoded()
 * then plays it. Results from the worker and losses from PipeWire's thread come back through the
 * mailbox, so the hashes and timers are touched on one thread. Timers pause the stream after
 * quiet, enlarge the graph again after knocks, and retry a lost server.
 */
#include "pwengine.h"

#include "console.h"
#include "engineplayer.h"
#include "mailbox.h"
#include "pcmresample.h"
#include "pwconnection.h"
#include "pwmixer.h"
#include "sounddecoder.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace klb {

namespace {

// Seconds of quiet before the stream pauses: a knock a little later finds it running.
constexpr int QuietTicks = 3;
// How long after the last knock the graph stays small: knocks by hand come in bursts.
constexpr int KnockingMs = 3000;

std::shared_ptr<DecodedSound> decodeWhole(const QString& assetName, QString* why)
{
    // The user's own sounds are named by their kept copy's path, read here on the decoder's thread.
    SoundDecoder::Result result;
    if (assetName.startsWith(u'/')) {
        QFile file(assetName);
        result = file.open(QIODevice::ReadOnly) ? SoundDecoder::decode(file.readAll())
                                                : SoundDecoder::Result{{}, 0, file.errorString()};
    } else {
        result = SoundDecoder::decodeAsset(assetName);
    }
    if (!result.ok()) {
        *why = result.error;
        return nullptr;
    }
    // The one stream runs at one rate: a sound made at another is converted once, here.
    const QByteArray pcm = result.rate == PwConnection::Rate
                               ? result.pcm
                               : pcmresample::convert(result.pcm, result.rate, PwConnection::Rate);
    auto sound = std::make_shared<DecodedSound>();
    // Bytes to samples: 192000 bytes, one second, make 96000 samples or 48000 frames.
    sound->samples.resize(std::size_t(pcm.size()) / sizeof(std::int16_t));
    std::memcpy(sound->samples.data(), pcm.constData(), sound->samples.size() * sizeof(std::int16_t));
    return sound;
}

} // namespace

PwEngine::PwEngine(const QString& remote, QObject* parent)
    : QObject(parent)
    , m_mixer(std::make_unique<PwMixer>())
    , m_replies(new Mailbox(this))
{
    m_decoders.setMaxThreadCount(1);
    m_remote = remote.toStdString();
    m_connection = makeConnection();
    m_quiet.setInterval(1000);
    connect(&m_quiet, &QTimer::timeout, this, &PwEngine::checkQuiet);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &PwEngine::retry);
    m_knocking.setSingleShot(true);
    m_knocking.setInterval(KnockingMs);
    connect(&m_knocking, &QTimer::timeout, this, [this] { m_connection->setSmallGraph(false); });
}

std::unique_ptr<PwConnection> PwEngine::makeConnection()
{
    // The failure is called on PipeWire's loop, but lost() starts a QTimer, which has to happen on
    // the timer's own thread.
    return std::make_unique<PwConnection>(*m_mixer, m_remote, [this] { m_replies->post([this] { lost(); }); });
}

void PwEngine::lost()
{
    // m_available still holds the state before this loss, so failed retries print nothing.
    if (m_available)
        Console::line(QStringLiteral("sound: the PipeWire server went away; staying silent"));
    reachable(false);
    // Tried again with a growing pause, as the libpulse output does.
    m_retryMs = std::clamp(m_retryMs * 2, 250, 4000);
    // Starting from 0 the pauses are 250, 500, 1000, 2000 and then 4000 ms; a retry that succeeds
    // sets it back to 0.
    m_retry.start(m_retryMs);
}

void PwEngine::retry()
{
    // The new connection first, so that PipeWire's library stays initialised across the swap.
    std::unique_ptr<PwConnection> next = makeConnection();
    m_connection = std::move(next);
    if (!m_connection->open()) {
        lost();
        return;
    }
    m_retryMs = 0;
    Console::line(QStringLiteral("sound: the audio output is back"));
    reachable(true);
    // The new stream starts inactive, so a loop still in the mixer needs it switched on again.
    if (!m_mixer->silent())
        sounding();
}

PwEngine::~PwEngine()
{
    // Decoders post their results; none runs once they are done. The stream goes before the sounds it reads.
    m_decoders.clear();
    m_decoders.waitForDone();
    // Members are destroyed in reverse order of declaration, which would free m_sounds before
    // m_connection; this reset puts the stream first.
    m_connection.reset();
}

std::unique_ptr<SoundPlayer> PwEngine::createPlayer()
{
    return std::make_unique<EnginePlayer<PwEngine>>(*this);
}

void PwEngine::warmUp()
{
    if (m_warm)
        return;
    // Set before trying: this opens once, and after a failure retry() carries on.
    m_warm = true;
    if (!m_connection->open()) {
        Console::line(QStringLiteral("sound: cannot reach the PipeWire server; staying silent"));
        reachable(false);
        m_retryMs = 250;
        m_retry.start(m_retryMs);
    }
}

void PwEngine::onAvailability(AvailabilityHandler handler)
{
    m_availability = std::move(handler);
    if (!m_available && m_availability)
        m_availability(false);
}

void PwEngine::reachable(bool available)
{
    if (available == m_available)
        return;
    m_available = available;
    if (m_availability)
        m_availability(available);
}

bool PwEngine::isIdle() const
{
    return !m_connection->isActive() && m_mixer->silent() && m_decoding.isEmpty();
}

quint32 PwEngine::cycleFrames() const
{
    return m_connection->cycleFrames();
}

quint64 PwEngine::framesWritten() const
{
    return m_mixer->framesWritten();
}

quint64 PwEngine::loopFramesWritten() const
{
    return m_mixer->loopFramesWritten();
}

void PwEngine::prepare(const QString& assetName, bool /*looping*/)
{
    if (!assetName.isEmpty())
        sound(assetName);
}

const DecodedSound* PwEngine::sound(const QString& assetName)
{
    // The pointer outlasts a growing hash, which holds shared pointers and not the sounds
    // themselves.
    if (auto it = m_sounds.constFind(assetName); it != m_sounds.cend())
        return it->get();
    if (m_decoding.contains(assetName))
        return nullptr;
    // Marked until decoded() runs, so a second request meanwhile starts no second decode. A failed
    // sound is unmarked and tried again when next asked for.
    m_decoding.insert(assetName, true);
    m_decoders.start([this, assetName] {
        QString why;
        std::shared_ptr<DecodedSound> decodedSound = decodeWhole(assetName, &why);
        if (!decodedSound)
            Console::line(QStringLiteral("sound: cannot decode %1: %2").arg(assetName, why));
        // Posted even when null, so that the mark in m_decoding is cleared.
        m_replies->post([this, assetName, decodedSound] { decoded(assetName, decodedSound); });
    });
    return nullptr;
}

void PwEngine::decoded(const QString& assetName, const std::shared_ptr<DecodedSound>& sound)
{
    m_decoding.remove(assetName);
    if (!sound)
        return;
    // Stored before the replays below, or playOnce() and playLoop() would find nothing and queue
    // again.
    m_sounds.insert(assetName, sound);
    for (int i = m_knocksWaiting.take(assetName); i > 0; --i)
        playOnce(assetName);
    for (auto it = m_loopsWaiting.begin(); it != m_loopsWaiting.end();) {
        if (it.value() == assetName) {
            // Copied before erase() ends the iterator. playLoop() now finds the sound and adds
            // nothing to m_loopsWaiting, so the iterator from erase() stays good.
            const void* owner = it.key();
            it = m_loopsWaiting.erase(it);
            playLoop(owner, assetName);
        } else {
            ++it;
        }
    }
}

void PwEngine::sounding()
{
    warmUp();
    m_connection->setActive(true);
    m_quietTicks = 0;
    if (!m_quiet.isActive())
        m_quiet.start();
}

void PwEngine::checkQuiet()
{
    if (!m_mixer->silent()) {
        m_quietTicks = 0;
        return;
    }
    // At a tick a second, the pause comes two to three seconds after the last sound ends; a new
    // sound starts the count again.
    if (++m_quietTicks < QuietTicks)
        return;
    m_quiet.stop();
    m_connection->setActive(false);
}

void PwEngine::playOnce(const QString& assetName)
{
    const DecodedSound* once = sound(assetName);
    if (!once) {
        ++m_knocksWaiting[assetName];
        return;
    }
    // Without a server a knock is not heard, and not kept for later.
    if (!m_available)
        return;
    sounding();
    m_connection->setSmallGraph(true);
    // Starting a running timer begins it anew, so the 3000 ms count from the last knock.
    m_knocking.start();
    if (!m_mixer->playOnce(once) && !m_saidFull) {
        m_saidFull = true;
        Console::line(QStringLiteral("sound: too many knocks at once; some are not heard"));
    }
}

void PwEngine::playLoop(const void* owner, const QString& assetName)
{
    const DecodedSound* loop = sound(assetName);
    if (!loop) {
        // One entry per owner: a later request replaces the sound still waiting.
        m_loopsWaiting.insert(owner, assetName);
        return;
    }
    sounding();
    // Unlike a knock, a loop goes to the mixer even without a server, so that retry() can start
    // the stream for it.
    m_mixer->playLoop(owner, loop);
}

void PwEngine::stop(const void* owner)
{
    // Otherwise a decode finishing after the stop would start the loop after all.
    m_loopsWaiting.remove(owner);
    m_mixer->stop(owner);
}

void PwEngine::setVolume(bool looping, int percent)
{
    m_mixer->setVolume(looping, percent);
}

} // namespace klb
