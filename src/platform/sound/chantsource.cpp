#include "chantsource.h"

#include <algorithm>
#include <cstring>

namespace klb {

ChantSource::ChantSource(std::function<void(const QString&)> say,
                         std::function<void(std::shared_ptr<const PcmFile>)> switched)
    : m_say(std::move(say))
    , m_switched(std::move(switched))
{
}

bool ChantSource::setSound(const QString& name, const QByteArray& mp3)
{
    if (name == m_name && (m_decoder || m_file))
        return false;
    m_name = name;
    m_mp3 = mp3;
    m_decoder.reset();
    m_file.reset();
    return true;
}

void ChantSource::startRound()
{
    if (m_decoder)
        m_decoder->rewind();
    openKept();
    m_roundAt = 0;
    m_lead.clear();
}

int ChantSource::prepare()
{
    // The first piece tells the rate the stream is made for; a kept sound tells it in its header.
    m_lead.clear();
    if (!m_file) {
        m_lead.resize(4608);
        m_lead.resize(source().read(m_lead.data(), m_lead.size()));
    }
    if ((!m_file && m_lead.isEmpty()) || source().rate() <= 0) {
        m_say(QStringLiteral("sound: cannot play %1: %2")
                  .arg(m_name, source().error().isEmpty() ? QStringLiteral("no audio in it") : source().error()));
        m_decoder.reset();
        return 0;
    }
    return source().rate();
}

int ChantSource::rate()
{
    return source().rate();
}

QString ChantSource::error()
{
    return source().error();
}

qsizetype ChantSource::read(char* out, std::size_t size, long long& roundAt)
{
    roundAt = m_roundAt;
    qsizetype got = 0;
    if (!m_lead.isEmpty()) {
        got = std::min(qsizetype(size), m_lead.size());
        std::memcpy(out, m_lead.constData(), std::size_t(got));
        m_lead.remove(0, got);
    } else {
        got = readRound(out, size, roundAt);
    }
    if (got > 0)
        m_roundAt = roundAt + got;
    return got;
}

// The next piece, round again at the end: a kept decode, made of exactly what the decoder gives for
// one round, takes over there.
qsizetype ChantSource::readRound(char* out, std::size_t size, long long& roundAt)
{
    qsizetype got = source().read(out, qsizetype(size));
    if (got > 0)
        return got;
    if (m_file && !m_file->error().isEmpty()) {
        m_say(QStringLiteral("sound: cannot read the kept %1 (%2); decoding it").arg(m_name, m_file->error()));
        m_kept.remove(m_name);
        m_file.reset();
        m_switched(nullptr);
    } else {
        openKept();
    }
    source().rewind();
    roundAt = 0;
    return source().read(out, qsizetype(size));
}

PcmSource& ChantSource::source()
{
    if (m_file)
        return *m_file;
    if (!m_decoder)
        m_decoder = std::make_unique<SoundDecoder>(m_mp3);
    return *m_decoder;
}

void ChantSource::useKept(const QString& name, const QString& path)
{
    m_kept.insert(name, path);
    // Kept while it is being decoded for a stream: the file holds the same round, so it takes over
    // where the decoder has got to, and what is held of the round for a fade is let go.
    if (name != m_name || m_file || m_streamRate <= 0)
        return;
    if (std::shared_ptr<PcmFile> file = keptFile(); file && file->seek(std::uint64_t(m_roundAt))) {
        m_lead.clear();
        useFile(std::move(file));
    }
}

void ChantSource::openKept()
{
    if (m_file)
        m_file->rewind();
    else if (std::shared_ptr<PcmFile> file = keptFile())
        useFile(std::move(file));
}

std::shared_ptr<PcmFile> ChantSource::keptFile()
{
    const QString path = m_kept.value(m_name);
    if (path.isEmpty())
        return {};
    auto file = std::make_shared<PcmFile>(path);
    if (!file->ok() || (m_streamRate > 0 && m_streamRate != file->rate())) {
        m_say(QStringLiteral("sound: cannot read the kept %1 (%2); decoding it")
                  .arg(m_name, file->ok() ? QStringLiteral("another rate") : file->error()));
        m_kept.remove(m_name);
        return {};
    }
    return file;
}

void ChantSource::useFile(std::shared_ptr<PcmFile> file)
{
    m_file = std::move(file);
    m_decoder.reset();
    m_switched(m_file);
}

} // namespace klb
