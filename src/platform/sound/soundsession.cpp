#include "soundsession.h"

#include "console.h"
#include "pcmresample.h"
#include "sounddecoder.h"
#include "soundfilecheck.h"
#include "soundfiles.h"

#include <utility>

namespace klb {

namespace {

// Used for the voices when no sound has been decoded by the time the connection is ready.
constexpr int DefaultRate = 48000;

} // namespace

SoundSession::SoundSession(AudioThread& thread, std::function<void(bool)> reachable)
    : m_thread(thread)
    , m_connection(thread, {.ready = [this](pa_context* c, bool serverRewinds) { connected(c, serverRewinds); },
                            .lost = [this] { lost(); },
                            .say = &Console::line,
                            .reachable = std::move(reachable)})
    , m_voices(thread)
    , m_chant(thread, &Console::line)
{
}

SoundSession::~SoundSession()
{
    close();
}

void SoundSession::close()
{
    m_voices.detach();
    m_chant.detach();
    m_connection.close();
}

void SoundSession::warmUp(const QStringList& oneShots)
{
    // Asked for first, but the answer is handled on this same thread, so connected() runs after
    // the loop below and can take its rate from the sounds decoded there.
    m_connection.want();
    for (const QString& name : oneShots)
        decoded(name);
}

void SoundSession::knock(const QString& assetName)
{
    // Knocks that reach this thread together would all start on the same sample, one on top of the
    // other: that is one knock, only louder. So a flood of them costs one stream write, not one each.
    if (m_thread.batch() == m_knockBatch && assetName == m_knocked)
        return;
    const std::shared_ptr<const Pcm> sound = decoded(assetName);
    if (!sound)
        return;
    m_knockBatch = m_thread.batch();
    m_knocked = assetName;
    m_connection.want();
    if (m_connection.context() && m_voices.rate() != sound->rate)
        m_voices.attach(m_connection.context(), sound->rate, m_voices.serverRewinds());
    // Without a connection yet, the voices keep it until their streams are ready.
    m_voices.play(sound);
}

void SoundSession::loop(const void* owner, const QString& assetName)
{
    if (m_broken.contains(assetName))
        return;
    // A file is read once, and held while it is the chant; an asset is not copied.
    if (m_loopName != assetName) {
        QString why;
        QByteArray sound = SoundFileCheck::bytesOf(assetName, &why);
        if (sound.isEmpty()) {
            m_broken.insert(assetName);
            Console::line(QStringLiteral("sound: cannot play %1: %2").arg(assetName, why));
            return;
        }
        m_loopName = assetName;
        m_loopSound = std::move(sound);
    }
    // Another player's chant, or another sound: the one playing fades out, and this one starts after.
    if (m_chant.wanted() && (owner != m_loopOwner || m_chant.name() != assetName)) {
        if (owner != m_loopOwner && m_loopOwner)
            m_displaced = {m_loopOwner, m_chant.name()};
        m_chant.stop();
    }
    m_loopOwner = owner;
    m_chant.play(assetName, m_loopSound);
    m_connection.keepWanting(m_chant.wanted());
}

void SoundSession::stop(const void* owner)
{
    if (owner == m_displaced.owner)
        m_displaced = {};
    if (owner != m_loopOwner)
        return;
    m_chant.stop();
    m_loopOwner = nullptr;
    // A chant tried out over another's: that one goes on once it is stopped.
    if (const Displaced back = std::exchange(m_displaced, {}); back.owner)
        loop(back.owner, back.name);
    m_connection.keepWanting(m_chant.wanted());
}

void SoundSession::setVolume(bool looping, int percent)
{
    if (looping)
        m_chant.setVolume(percent);
    else
        m_voices.setVolume(percent);
}

bool SoundSession::idle() const
{
    return m_voices.idle() && m_chant.idle() && !m_connection.busy();
}

std::shared_ptr<const Pcm> SoundSession::decoded(const QString& assetName)
{
    if (const auto found = m_sounds.constFind(assetName); found != m_sounds.cend())
        return *found;
    if (m_broken.contains(assetName))
        return {};
    QString why;
    const QByteArray bytes = SoundFileCheck::bytesOf(assetName, &why);
    // A one-shot sound is held decoded whole: never longer than a bell may be.
    SoundDecoder::Result result =
        bytes.isEmpty() ? SoundDecoder::Result{{}, 0, why} : SoundDecoder::decode(bytes, SoundFiles::bellSeconds);
    if (!result.ok()) {
        m_broken.insert(assetName);
        Console::line(QStringLiteral("sound: cannot play %1: %2").arg(assetName, result.error));
        return {};
    }
    // The knocks and the bell share their voices, made for the built-in sounds' rate.
    if (result.rate != DefaultRate) {
        result.pcm = pcmresample::convert(result.pcm, result.rate, DefaultRate);
        result.rate = DefaultRate;
    }
    // One file of each use is chosen at a time: a sound replaced is let go.
    if (assetName.startsWith(u'/')) {
        const QString use = assetName.section(u'/', -1).section(u'-', 0, 0) + u'-';
        for (auto it = m_sounds.begin(); it != m_sounds.end();)
            it = it.key().startsWith(u'/') && it.key().section(u'/', -1).startsWith(use) ? m_sounds.erase(it) : ++it;
    }
    auto sound = std::make_shared<const Pcm>(Pcm{std::move(result.pcm), result.rate});
    m_sounds.insert(assetName, sound);
    return sound;
}

void SoundSession::connected(pa_context* context, bool serverRewinds)
{
    int rate = DefaultRate;
    for (const auto& sound : std::as_const(m_sounds))
        rate = sound->rate;
    m_voices.attach(context, rate, serverRewinds);
    m_chant.attach(context, serverRewinds);
}

void SoundSession::lost()
{
    m_voices.detach();
    m_chant.detach();
    m_connection.keepWanting(m_chant.wanted());
}

} // namespace klb
