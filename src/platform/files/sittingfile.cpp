/*
 * Keeps the list of sittings in one file, through jobs on a single pool thread. load() answers
 * with the earlier runs' sittings by way of m_answers; keep() puts this run's in front of them and
 * writes the whole list anew. Failures are told on the console only.
 */
#include "sittingfile.h"

#include "boundedfile.h"
#include "console.h"
#include "durablefile.h"
#include "mailbox.h"

#include <QFileInfo>

namespace klb {

SittingFile::SittingFile(QString path, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_answers(new Mailbox(this))
{
    m_pool.setMaxThreadCount(1);
}

SittingFile::~SittingFile()
{
    m_pool.waitForDone();
}

QString SittingFile::defaultFilePath(const QString& recordPath)
{
    return QFileInfo(recordPath).absolutePath() + QStringLiteral("/sittings.json");
}

QList<SittingSummary> SittingFile::readNow()
{
    // Read once per run: after keep() the file also holds this run's sittings, and reading it
    // again would list them twice.
    if (m_earlier)
        return *m_earlier;
    const BoundedFile::Read read = BoundedFile::read(m_path, maxBytes);
    bool readable = true;
    QList<SittingSummary> sittings;
    if (!read.error.isEmpty())
        Console::line(QStringLiteral("practice record: cannot read its sittings, %1: %2").arg(m_path, read.error));
    else if (!read.absent)
        sittings = decode(read.bytes, &readable);
    if (!readable)
        Console::line(QStringLiteral("practice record: %1 is not a list of sittings; it is replaced at the next end")
                          .arg(m_path));
    // A failed read is remembered as an empty list too, so it is not tried again.
    m_earlier = sittings;
    return sittings;
}

void SittingFile::load(Loaded done)
{
    m_jobs.post([this, done = std::move(done)] {
        const QList<SittingSummary> sittings = readNow();
        m_answers->post([done, sittings] { done(sittings); });
    });
}

void SittingFile::keep(const QList<SittingSummary>& endedThisRun)
{
    m_jobs.post([this, endedThisRun] {
        QList<SittingSummary> all = endedThisRun.mid(0, Sitting::keptSittings);
        // Earlier sittings fill only the room left: with a limit of 10 and 3 ended now, at most 7
        // are added.
        all += readNow().mid(0, Sitting::keptSittings - all.size());
        if (const QString error = DurableFile::writePrivate(m_path, encode(all)); !error.isEmpty())
            Console::line(QStringLiteral("practice record: cannot write its sittings, %1: %2").arg(m_path, error));
    });
}

} // namespace klb
