#include "pcmcache.h"

#include "pcmfile.h"
#include "sounddecoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace klb {

namespace {

// Far beyond any loop the app has: a broken asset must not fill the disk.
constexpr std::uint64_t MaxBytes = 256ULL << 20;

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// A compiled-in asset lies in the binary, and nothing reads what has been decoded of it again: its
// pages are let go as the decode goes, so keeping a sound never adds it to the app's memory, even at
// its peak. MADV_PAGEOUT only ever reclaims, whatever the memory is.
void letGo(const QByteArray& mp3, qsizetype from, qsizetype to)
{
#ifdef MADV_PAGEOUT
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto base = std::uintptr_t(mp3.constData());
    const std::uintptr_t begin = (base + std::uintptr_t(from) + page - 1) / page * page;
    const std::uintptr_t end = (base + std::uintptr_t(to)) / page * page;
    if (end > begin)
        (void)::madvise(const_cast<char*>(mp3.constData()) + (begin - base), end - begin, MADV_PAGEOUT);
#else
    Q_UNUSED(mp3);
    Q_UNUSED(from);
    Q_UNUSED(to);
#endif
}

} // namespace

PcmCache::PcmCache(QString dir)
    : m_dir(std::move(dir))
{
}

std::uint64_t PcmCache::hashOf(const QByteArray& data)
{
    // FNV-1a: the same on every machine and Qt version, unlike qHash. Read a piece at a time and let
    // go of, as the decode does: at every start this reads the whole asset.
    std::uint64_t hash = 14695981039346656037ULL;
    constexpr qsizetype Piece = 65536;
    for (qsizetype at = 0; at < data.size(); at += Piece) {
        const qsizetype end = std::min(data.size(), at + Piece);
        for (qsizetype i = at; i < end; ++i) {
            hash ^= std::uint8_t(data[i]);
            hash *= 1099511628211ULL;
        }
        letGo(data, 0, end);
    }
    return hash;
}

QString PcmCache::keep(const QString& name, const QByteArray& mp3, const std::atomic<bool>& cancel, QString* why) const
{
    const std::uint64_t source = hashOf(mp3);
    const QString base = QFileInfo(name).completeBaseName();
    const QString keptName = QStringLiteral("%1-%2.pcm").arg(base).arg(source, 16, 16, QLatin1Char('0'));
    QString path = m_dir + u'/' + keptName;
    if (const PcmFile kept(path); kept.ok() && kept.info().source == source)
        return path;
    if (!makeDir(why))
        return {};
    QString made = write(path, mp3, source, cancel, why);
    // A file of the user's is named <use>-<hash>-<name>: any other decode of that use is an older choice.
    if (!made.isEmpty())
        removeOthers(name.startsWith(u'/') ? base.section(u'-', 0, 0) : base, keptName);
    return made;
}

// Made private as the app's other folders are: what is kept there is no one else's business.
bool PcmCache::makeDir(QString* why) const
{
    QStringList missing;
    QString at = QDir::cleanPath(m_dir);
    while (!at.isEmpty() && !QFileInfo::exists(at)) {
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    for (const QString& dir : missing) {
        if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST) {
            *why = QStringLiteral("%1: %2").arg(dir, lastError());
            return false;
        }
    }
    return true;
}

QString PcmCache::write(const QString& path, const QByteArray& mp3, std::uint64_t source,
                        const std::atomic<bool>& cancel, QString* why) const
{
    const QString part = path + QStringLiteral(".part-%1").arg(::getpid());
    const QByteArray partName = QFile::encodeName(part);
    ::unlink(partName.constData());
    const int fd = ::open(partName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = QStringLiteral("%1: %2").arg(part, lastError());
        return {};
    }
    SoundDecoder decoder(mp3);
    PcmFile::Header header;
    bool ok = writeAll(fd, PcmFile::header(header).constData(), PcmFile::HeaderBytes);
    char chunk[16384];
    std::uint64_t bytes = 0;
    qsizetype released = 0;
    while (ok && !cancel.load(std::memory_order_relaxed)) {
        const qsizetype got = decoder.read(chunk, sizeof chunk);
        if (decoder.consumed() - released >= 65536 || got == 0) {
            letGo(mp3, 0, decoder.consumed());
            released = decoder.consumed();
        }
        if (got == 0)
            break;
        bytes += std::uint64_t(got);
        ok = bytes <= MaxBytes && writeAll(fd, chunk, got);
    }
    if (!ok)
        *why = bytes > MaxBytes ? QStringLiteral("too long to keep") : QStringLiteral("%1: %2").arg(part, lastError());
    else if (cancel.load())
        *why = QStringLiteral("stopped");
    else if (!decoder.error().isEmpty() || bytes == 0 || decoder.rate() <= 0)
        *why = decoder.error().isEmpty() ? QStringLiteral("no audio in it") : decoder.error();
    ok = why->isEmpty();
    if (ok) {
        header.rate = decoder.rate();
        header.frames = bytes / SoundDecoder::BytesPerFrame;
        header.source = source;
        const QByteArray head = PcmFile::header(header);
        ok = ::pwrite(fd, head.constData(), std::size_t(head.size()), 0) == head.size();
        if (!ok)
            *why = QStringLiteral("%1: %2").arg(part, lastError());
    }
    // No fsync: a file lost to a crash is only decoded again, and one cut short is never played.
    if (::close(fd) != 0 && ok) {
        *why = QStringLiteral("%1: %2").arg(part, lastError());
        ok = false;
    }
    if (ok && ::rename(partName.constData(), QFile::encodeName(path).constData()) != 0) {
        *why = QStringLiteral("%1: %2").arg(path, lastError());
        ok = false;
    }
    if (!ok) {
        ::unlink(partName.constData());
        return {};
    }
    return path;
}

// Older decodes of the same sound, and pieces left by a decode that never finished, whatever kind of
// file they are (a FIFO is listed as a system file). Matched by hand: name filters would load a
// regular-expression engine into the app for this alone.
void PcmCache::removeOthers(const QString& base, const QString& keptName) const
{
    const QDir dir(m_dir);
    const QString prefix = base + u'-';
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const bool ours = name.startsWith(prefix) && (name.endsWith(u".pcm") || name.contains(u".pcm.part-"));
        if (ours && name != keptName)
            QFile::remove(dir.filePath(name));
    }
}

} // namespace klb
