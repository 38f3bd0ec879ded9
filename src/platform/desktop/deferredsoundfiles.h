#pragma once

#include "soundfiles.h"

#include <functional>
#include <memory>

namespace klb {

// The user's own sounds, from the sound module loaded at the first call (as DeferredSound loads its
// output): their decoder costs the start nothing. A module that cannot be had answers every call with
// a refusal.
class DeferredSoundFiles final : public SoundFiles {
    Q_OBJECT

public:
    using Loader = std::function<std::unique_ptr<SoundFiles>()>;

    explicit DeferredSoundFiles(Loader load, QObject* parent = nullptr);
    ~DeferredSoundFiles() override;
    Q_DISABLE_COPY_MOVE(DeferredSoundFiles)

    void take(SoundUse use, const QString& path) override;
    void check(SoundUse use, const QString& kept) override;

private:
    SoundFiles* files();

    Loader m_load;
    bool m_tried = false;
    std::unique_ptr<SoundFiles> m_files;
};

} // namespace klb
