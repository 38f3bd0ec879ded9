#pragma once

#include "poolqueue.h"
#include "userfiles.h"

#include <QThreadPool>

#include <functional>

namespace klb {

// The exports and imports on a thread of their own, one at a time: a write is
// durable (DurableFile), a read opens without blocking and takes regular files
// only, and what it read is checked there too (10 MiB take a fifth of a second).
class Mailbox;

class PooledUserFiles final : public UserFiles {
    Q_OBJECT

public:
    // Runs on the pool's thread before each call's work; tests hold it there.
    using Gate = std::function<void()>;

    explicit PooledUserFiles(QObject* parent = nullptr, Gate gate = {});
    ~PooledUserFiles() override;
    Q_DISABLE_COPY_MOVE(PooledUserFiles)

    void write(const QString& path, const QByteArray& bytes) override;
    void readDays(const QString& path, QDate today) override;

    struct Read {
        QByteArray bytes;
        ErrorKind error = ErrorKind::none;
    };
    // What the pool's thread does, said on the console when it fails (a read as the task's, e.g. "import").
    static ErrorKind writeNow(const QString& path, const QByteArray& bytes);
    static Read readNow(const QString& path, qint64 maxBytes, const char* task = "import");

private:
    Gate m_gate;
    QThreadPool m_pool;
    PoolQueue m_jobs{m_pool};
    Mailbox* m_answers;
};

} // namespace klb
