#include "recordsittings.h"

#include "sqliterecord.h"

namespace klb {

RecordSittings::RecordSittings(SqliteRecord& record, QObject* parent)
    : QObject(parent)
    , m_record(record)
{
    connect(&m_record, &PracticeRecord::practicesRead, this, &RecordSittings::read);
    connect(&m_record, &SqliteRecord::restoreDone, this, [this](const QString&, ErrorKind error) {
        if (error == ErrorKind::none && m_done && m_handed)
            m_done(m_record.sittingsRead(), true);
    });
}

void RecordSittings::load(Loaded done)
{
    m_done = std::move(done);
    m_handed = false;
    // Read already: handed over from the event loop, as a read that comes later is.
    if (m_record.isLoaded())
        QMetaObject::invokeMethod(this, &RecordSittings::read, Qt::QueuedConnection);
}

// The first read only: a restore's comes as a replacement, once it is done.
void RecordSittings::read()
{
    if (!m_done || m_handed)
        return;
    m_handed = true;
    m_done(m_record.sittingsRead(), false);
}

void RecordSittings::keep(const SittingSummary& ended)
{
    m_record.keepSitting(ended);
}

} // namespace klb
