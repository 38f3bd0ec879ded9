#pragma once

#include "poolqueue.h"
#include "soundfiles.h"

#include <QThreadPool>

namespace klb {

class Mailbox;

// SoundFiles over the app's own folder of sounds: a picked file is read and decoded on a thread of its
// own (SoundFileCheck), and if it will do, copied there durably under a name the app makes (its use, a
// hash of its bytes, the file's own name made safe), the use's older copies removed.
class SoundShelf final : public SoundFiles {
    Q_OBJECT

public:
    // Runs on the pool's thread before each call's work; tests hold it there.
    using Gate = std::function<void()>;

    explicit SoundShelf(QString dir, QObject* parent = nullptr, Gate gate = {});
    ~SoundShelf() override;
    Q_DISABLE_COPY_MOVE(SoundShelf)

    void take(SoundUse use, const QString& path) override;
    void check(SoundUse use, const QString& kept) override;

    // The copy's name for a file of that name and bytes: never a path, never hidden.
    static QString keptName(SoundUse use, const QString& original, const QByteArray& bytes);

private:
    SoundVerdict takeNow(SoundUse use, const QString& path) const;
    SoundVerdict checkNow(SoundUse use, const QString& kept) const;
    SoundVerdict keep(SoundUse use, const QString& original, const QByteArray& bytes) const;

    QString m_dir;
    Gate m_gate;
    QThreadPool m_pool;
    PoolQueue m_jobs{m_pool};
    Mailbox* m_answers;
};

} // namespace klb
