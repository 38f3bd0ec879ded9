/*
 * Makes the real SoundFiles at the first take() or check() and relays its signals as its own, so
 * listeners connect here once. Without one, each call is answered by the matching signal carrying
 * Unavailable.
 */
#include "deferredsoundfiles.h"

#include <QMetaObject>

#include <utility>

namespace klb {

namespace {

const SoundVerdict Unavailable{SoundProblem::unreadable, ErrorKind::other, {}};

} // namespace

DeferredSoundFiles::DeferredSoundFiles(Loader load, QObject* parent)
    : SoundFiles(parent)
    , m_load(std::move(load))
{
}

DeferredSoundFiles::~DeferredSoundFiles() = default;

SoundFiles* DeferredSoundFiles::files()
{
    if (!m_tried) {
        // Set whatever the loader returns, so a failed load is not tried again.
        m_tried = true;
        if (m_load)
            m_files = m_load();
        if (m_files) {
            connect(m_files.get(), &SoundFiles::taken, this, &SoundFiles::taken);
            connect(m_files.get(), &SoundFiles::checked, this, &SoundFiles::checked);
        }
    }
    return m_files.get();
}

void DeferredSoundFiles::take(SoundUse use, const QString& path)
{
    if (SoundFiles* real = files()) {
        real->take(use, path);
        return;
    }
    // Answered after the call returns, as the real one answers.
    QMetaObject::invokeMethod(
        this, [this, use, path] { emit taken(use, path, Unavailable); }, Qt::QueuedConnection);
}

void DeferredSoundFiles::check(SoundUse use, const QString& kept)
{
    if (SoundFiles* real = files()) {
        real->check(use, kept);
        return;
    }
    // Queued with this object as context: the arguments are copied, and an answer still pending
    // when the object is destroyed is dropped.
    QMetaObject::invokeMethod(
        this, [this, use, kept] { emit checked(use, kept, Unavailable); }, Qt::QueuedConnection);
}

} // namespace klb
