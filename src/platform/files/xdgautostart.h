#pragma once

#include "autostartentry.h"

namespace klb {

// The XDG autostart entry, <dir>/<app id>.desktop (dir is ~/.config/autostart
// by default), written atomically and removed when turned off.
class XdgAutostart final : public AutostartEntry {
public:
    XdgAutostart(QString dir, QString appId, QString executable);

    // $XDG_CONFIG_HOME/autostart.
    static QString defaultDirectory();
    // The entry's text, with the executable quoted as the Exec key wants it;
    // empty when the path holds what no Exec line can carry.
    static QByteArray entryText(const QString& appId, const QString& executable);

    QString set(bool on) override;
    bool isSet() const override;

    QString filePath() const;

private:
    QString m_dir;
    QString m_appId;
    QString m_executable;
};

} // namespace klb
