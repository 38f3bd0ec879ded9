#pragma once

#include "soundfiles.h"

#include <QObject>

#include <functional>

namespace klb {

class Settings;

// The copies of the user's own sounds, looked at once after start: one that cannot be read any more
// (removed by hand, damaged, the data folder moved) is let go, so 默认 plays, and that is said once.
class KeptSounds final : public QObject {
    Q_OBJECT

public:
    using Tell = std::function<void(const QString&)>;

    KeptSounds(SoundFiles& files, Settings& settings, Tell tell, QObject* parent = nullptr);

    void check();

private:
    void checked(SoundUse use, const QString& kept, const SoundVerdict& verdict);

    SoundFiles& m_files;
    Settings& m_settings;
    Tell m_tell;
};

} // namespace klb
