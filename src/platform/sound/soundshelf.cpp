/*
 * Vets a picked sound file and keeps a private copy of a good one, and later vets such a copy
 * again before it is used. Both entry points only queue a job on a pool of one thread; the job
 * works out a verdict and hands it to the mailbox, which emits the matching signal. Taking a file
 * checks it, writes the new copy and then removes the use's older ones, while checking a copy
 * writes nothing. The folder and the gate are set at construction and only read afterwards, so the
 * jobs need no lock for them.
 */
#include "soundshelf.h"

#include "console.h"
#include "durablefile.h"
#include "mailbox.h"
#include "pcmcache.h"
#include "soundfilecheck.h"
#include "systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace klb {

namespace {

// Enough of a long name to know it by; the whole copy's name stays far below NAME_MAX.
constexpr int ShownChars = 60;

QString because(SoundProblem problem)
{
    switch (problem) {
    case SoundProblem::tooBig:
        return QStringLiteral("larger than 50 MiB");
    case SoundProblem::tooLong:
    case SoundProblem::tooLongForUse:
        return QStringLiteral("too long");
    case SoundProblem::notAudio:
        return QStringLiteral("not a sound");
    case SoundProblem::unreadable:
        return QStringLiteral("unreadable");
    case SoundProblem::notKept:
        return QStringLiteral("not copied");
    case SoundProblem::none:
        break;
    }
    return {};
}

} // namespace

SoundShelf::SoundShelf(QString dir, QObject* parent, Gate gate)
    : SoundFiles(parent)
    , m_dir(std::move(dir))
    , m_gate(std::move(gate))
    , m_answers(new Mailbox(this))
{
    // With one thread two takes cannot overlap. Each removes the use's other copies at its end, so
    // side by side they could delete what the other had just written.
    m_pool.setMaxThreadCount(1);
}

SoundShelf::~SoundShelf()
{
    // Queued jobs hold a bare this and read the gate, the folder and the mailbox pointer, so they
    // must end before the members go.
    m_pool.waitForDone();
}

void SoundShelf::take(SoundUse use, const QString& path)
{
    m_jobs.post([this, use, path] {
        if (m_gate)
            m_gate();
        const SoundVerdict verdict = takeNow(use, path);
        // The signal carries the use and the path back, so a receiver can tell which request is
        // answered when several were queued.
        m_answers->post([this, use, path, verdict] { emit taken(use, path, verdict); });
    });
}

void SoundShelf::check(SoundUse use, const QString& kept)
{
    m_jobs.post([this, use, kept] {
        if (m_gate)
            m_gate();
        const SoundVerdict verdict = checkNow(use, kept);
        m_answers->post([this, use, kept, verdict] { emit checked(use, kept, verdict); });
    });
}

QString SoundShelf::keptName(SoundUse use, const QString& original, const QByteArray& bytes)
{
    // The cut counts UTF-16 units. As surrogates are replaced below, each unit left takes at most
    // 3 bytes in UTF-8, so 60 of them come to 180 at most. A pair split by the cut leaves no
    // broken half either, since each half becomes an underscore.
    QString shown = QFileInfo(original).fileName().left(ShownChars);
    for (QChar& c : shown) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'/' || c == u'\\' || c.isSurrogate())
            c = u'_';
    }
    // Never hidden, and never a name the settings file would trim.
    shown = shown.trimmed();
    // "..bell.wav" ends as "bell.wav"; a name of nothing but dots ends empty and takes the
    // fallback below.
    while (shown.startsWith(u'.'))
        shown.remove(0, 1);
    if (shown.isEmpty())
        shown = QStringLiteral("sound");
    // The hash is padded to 16 hex digits, so 0x2a gives 000000000000002a. The shown name goes in
    // last: a "%3" within it would otherwise be taken for a marker by a later arg.
    return QStringLiteral("%1-%2-%3")
        .arg(useName(use))
        .arg(PcmCache::hashOf(bytes), 16, 16, QLatin1Char('0'))
        .arg(shown);
}

SoundVerdict SoundShelf::takeNow(SoundUse use, const QString& path) const
{
    SoundFileCheck::Report report = SoundFileCheck::ofFile(path, use);
    if (!report.verdict.ok()) {
        Console::line(QStringLiteral("sound: not taking %1 as the %2: %3 (%4)")
                          .arg(path, useName(use), because(report.verdict.problem), report.detail));
        return report.verdict;
    }
    Console::line(QStringLiteral("sound: taking %1 as the %2: %3, %4 Hz, %5 s")
                      .arg(path, useName(use), report.kind)
                      .arg(report.rate)
                      .arg(double(report.frames) / report.rate, 0, 'f', 1));
    // The bytes that were checked are the ones kept. Reading the path again could pick up a file
    // changed since the check.
    return keep(use, path, report.bytes);
}

// The new copy is in place before any older one is removed, so a failed write leaves the use's
// earlier copy as it was.
SoundVerdict SoundShelf::keep(SoundUse use, const QString& original, const QByteArray& bytes) const
{
    const auto fail = [&original](int error, const QString& why) {
        Console::line(QStringLiteral("sound: cannot keep a copy of %1: %2").arg(original, why));
        return SoundVerdict{SoundProblem::notKept, SystemError::kindOf(error, SystemError::Access::write), {}};
    };
    // The directory call gives back only a text and no error number, so EACCES stands for whatever
    // went wrong.
    if (const QString why = DurableFile::makePrivateDirectory(m_dir); !why.isEmpty())
        return fail(EACCES, why);
    const QString name = keptName(use, original, bytes);
    const QString path = QDir(m_dir).filePath(name);
    int failed = 0;
    const QString why = DurableFile::writeWith(
        path,
        [&bytes, &failed](const QString& temporary) {
            // There is no O_CREAT here, so the temporary file must already exist when this runs.
            const int fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CLOEXEC);
            qsizetype done = 0;
            // A write may take only part of the bytes, so each turn goes on from done; an
            // interrupted one is repeated with nothing counted.
            while (fd >= 0 && done < bytes.size()) {
                const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += n;
            }
            // errno is read before close can overwrite it.
            if (done < bytes.size())
                failed = fd < 0 || errno == 0 ? EIO : errno;
            if (fd >= 0)
                ::close(fd);
            return done == bytes.size() ? QString() : SystemError::text(failed);
        },
        &failed);
    // The error number can still be 0 when only a text came back; EIO then gives the verdict a
    // kind.
    if (!why.isEmpty())
        return fail(failed ? failed : EIO, why);
    // The use's older copies go; another use's stay, as do the files of anything else.
    const QString prefix = useName(use) + u'-';
    const QDir dir(m_dir);
    for (const QString& other : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (other.startsWith(prefix) && other != name)
            QFile::remove(dir.filePath(other));
    }
    return {SoundProblem::none, ErrorKind::none, path};
}

SoundVerdict SoundShelf::checkNow(SoundUse use, const QString& kept) const
{
    // Only a copy of the app's own, of this use: a hand-edited setting names no other file.
    const QFileInfo file(kept);
    // Both sides are cleaned before they are compared, so a trailing slash makes no difference and
    // a path that climbs out through ".." does not match.
    const bool ours = file.isAbsolute() && QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(m_dir) &&
                      file.fileName().startsWith(useName(use) + u'-');
    if (!ours) {
        Console::line(QStringLiteral("sound: the %1 %2 is not one of the app's own copies; playing the default")
                          .arg(useName(use), kept));
        return {SoundProblem::unreadable, ErrorKind::notFound, {}};
    }
    const SoundFileCheck::Report report = SoundFileCheck::ofFile(kept, use);
    if (!report.verdict.ok()) {
        Console::line(QStringLiteral("sound: cannot play the kept %1 %2 (%3: %4); playing the default")
                          .arg(useName(use), kept, because(report.verdict.problem), report.detail));
        return report.verdict;
    }
    return {SoundProblem::none, ErrorKind::none, kept};
}

} // namespace klb
