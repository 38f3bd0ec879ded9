#pragma once

#include "creditdata.h"
#include "preferencefile.h"
#include "preferenceslot.h"
#include "preferencestore.h"
#include "sounddata.h"

#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QStringList>

#include <functional>

// Fixtures of the store's tests.
namespace klb::test {

// A chain of store operations, each issued from the completion of the one
// before, beside a model of what the store should then hold.
struct Chain {
    Chain(PreferenceSlot& preferences, QString pattern, int steps)
        : preferences(preferences)
        , pattern(std::move(pattern))
        , steps(steps)
    {
    }
    PreferenceSlot& preferences;
    QString pattern;
    int steps;
    int issued = 0;
    std::function<void()> finished;
    int cancelled = 0;
    int wrongReads = 0;
    qint64 credit = 0;
    bool sound = true;
    QObject context;

    void step()
    {
        if (issued == steps) {
            finished();
            return;
        }
        const QChar op = pattern.at(issued++ % pattern.size());
        if (op == u'l') {
            CreditData::load(preferences)
                .then(&context,
                      [this](qint64 n) {
                          wrongReads += n != credit;
                          step();
                      })
                .onCanceled(&context, [this] { ++cancelled; });
            return;
        }
        QFuture<void> change;
        if (op == u'a') {
            ++credit;
            change = CreditData::add(preferences);
        } else if (op == u'd') {
            credit = 0;
            change = CreditData::del(preferences);
        } else {
            sound = !sound;
            change = SoundData::set(preferences, sound);
        }
        change.then(&context, [this] { step(); }).onCanceled(&context, [this] { ++cancelled; });
    }
};

// A disk whose writes wait until the test lets them through, each with the
// result it is given (success when none).
struct GatedDisk {
    QSemaphore gate;
    QMutex mutex;
    QStringList results;
    QList<QByteArray> written;

    PreferenceFile::Writer writer()
    {
        return [this](const QString&, const QByteArray& bytes) {
            gate.acquire();
            const QMutexLocker lock(&mutex);
            written << bytes;
            return results.isEmpty() ? QString() : results.takeFirst();
        };
    }
    void open(int writes) { gate.release(writes); }
    QByteArray lastWritten()
    {
        const QMutexLocker lock(&mutex);
        return written.isEmpty() ? QByteArray() : written.last();
    }
};

} // namespace klb::test
