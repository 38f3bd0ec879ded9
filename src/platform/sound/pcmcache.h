#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>

namespace klb {

// Looping sounds decoded once and kept in the user's cache folder, so that playing one round and
// round reads PCM instead of decoding MP3 all the while. A kept file is named by its sound and a hash
// of what it was decoded from: a changed asset is decoded anew and the old file removed.
class PcmCache final {
public:
    explicit PcmCache(QString dir);

    static std::uint64_t hashOf(const QByteArray& data);
    // The kept file of this sound, decoded from exactly mp3; decoded and kept first if there is none.
    // Empty, with why, when it cannot be; cancel, set from another thread, ends a decode early.
    QString keep(const QString& name, const QByteArray& mp3, const std::atomic<bool>& cancel, QString* why) const;

private:
    bool makeDir(QString* why) const;
    QString write(const QString& path, const QByteArray& mp3, std::uint64_t source, const std::atomic<bool>& cancel,
                  QString* why) const;
    void removeOthers(const QString& base, const QString& keptName) const;

    QString m_dir;
};

} // namespace klb
