#include "pcmfile.h"

#include "sounddecoder.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace klb {

namespace {
constexpr char Magic[8] = {'K', 'L', 'B', 'P', 'C', 'M', '1', '\n'};
} // namespace

QByteArray PcmFile::header(const Header& header)
{
    QByteArray bytes(HeaderBytes, '\0');
    char* at = bytes.data();
    std::memcpy(at, Magic, sizeof Magic);
    qToLittleEndian(std::uint32_t(header.rate), at + 8);
    qToLittleEndian(std::uint32_t(SoundDecoder::Channels), at + 12);
    qToLittleEndian(header.frames, at + 16);
    qToLittleEndian(header.source, at + 24);
    return bytes;
}

PcmFile::PcmFile(const QString& path)
{
    // Without waiting: a FIFO or a device put in its place would block an open, and this runs on the
    // audio thread and the keeper's. Only a regular file is read; anything else is not a kept sound.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    char raw[HeaderBytes];
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::pread(fd, raw, sizeof raw, 0) != qsizetype(sizeof raw) ||
        std::memcmp(raw, Magic, sizeof Magic) != 0) {
        m_error = QStringLiteral("not a kept sound");
        ::close(fd);
        return;
    }
    m_header.rate = int(qFromLittleEndian<std::uint32_t>(raw + 8));
    const auto channels = qFromLittleEndian<std::uint32_t>(raw + 12);
    m_header.frames = qFromLittleEndian<std::uint64_t>(raw + 16);
    m_header.source = qFromLittleEndian<std::uint64_t>(raw + 24);
    // A torn or cut file is never played: every frame the header counts must be there.
    const bool whole =
        m_header.frames > 0 && m_header.frames < (1ULL << 40) && std::uint64_t(st.st_size) == HeaderBytes + pcmBytes();
    if (m_header.rate <= 0 || m_header.rate > 384000 || channels != SoundDecoder::Channels || !whole) {
        m_error = QStringLiteral("a kept sound cut short or not ours");
        ::close(fd);
        return;
    }
    // Read on the audio thread, beside the knocks: ask the kernel to read ahead of it, so a read
    // seldom waits for the disk.
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_fd = fd;
}

PcmFile::~PcmFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::uint64_t PcmFile::pcmBytes() const
{
    return m_header.frames * std::uint64_t(SoundDecoder::BytesPerFrame);
}

// Returns 0 when all of size was read, a positive errno on failure, or -1 if the file ended early.
// pread may give less than asked, hence the loop.
int PcmFile::readFully(std::uint64_t at, char* out, std::uint64_t size) const
{
    std::uint64_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(m_fd, out + got, size - got, off_t(HeaderBytes + at + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : -1;
        got += std::uint64_t(n);
    }
    return 0;
}

qsizetype PcmFile::read(char* out, qsizetype size)
{
    if (m_fd < 0)
        return 0;
    std::uint64_t want = std::min<std::uint64_t>(std::uint64_t(size), pcmBytes() - m_at);
    want -= want % SoundDecoder::BytesPerFrame;
    if (const int failed = readFully(m_at, out, want)) {
        m_error = failed > 0 ? QString::fromLocal8Bit(std::strerror(failed)) : QStringLiteral("a kept sound cut short");
        return 0;
    }
    m_at += want;
    return qsizetype(want);
}

bool PcmFile::seek(std::uint64_t at)
{
    if (m_fd < 0 || at % SoundDecoder::BytesPerFrame != 0 || at > pcmBytes())
        return false;
    m_at = at;
    return true;
}

bool PcmFile::readAt(std::uint64_t at, char* out, qsizetype size) const
{
    // All or nothing, unlike read(), and m_at stays put. Comparing size with what is left avoids a
    // sum that could overflow.
    return m_fd >= 0 && size >= 0 && at <= pcmBytes() && std::uint64_t(size) <= pcmBytes() - at &&
           readFully(at, out, std::uint64_t(size)) == 0;
}

} // namespace klb
