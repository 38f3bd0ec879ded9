#pragma once

#include "poolqueue.h"
#include "sittingstore.h"

#include <QObject>
#include <QThreadPool>

#include <optional>

namespace klb {

class Mailbox;

// The last sittings in a small file of their own beside the record, read and written whole on a
// thread of its own: each write durable (DurableFile), so that a kill leaves the old list or the new
// one; the read takes a small regular file only, never waiting on it.
class SittingFile final : public QObject, public SittingStore {
    Q_OBJECT

public:
    static constexpr qint64 maxBytes = qint64(64) * 1024;

    explicit SittingFile(QString path, QObject* parent = nullptr);
    // Waits for the write under way, so what was ended is on disk.
    ~SittingFile() override;
    Q_DISABLE_COPY_MOVE(SittingFile)

    // sittings.json in the record's folder.
    static QString defaultFilePath(const QString& recordPath);

    void load(Loaded done) override;
    void keep(const QList<SittingSummary>& endedThisRun) override;

private:
    // On the pool's thread.
    QList<SittingSummary> readNow();

    const QString m_path;
    QThreadPool m_pool;
    PoolQueue m_jobs{m_pool};
    Mailbox* m_answers;
    // The earlier runs' sittings as read; touched only by the pool's jobs, one after another.
    std::optional<QList<SittingSummary>> m_earlier;
};

} // namespace klb
