#pragma once

#include "settingsstore.h"

#include <QSettings>

namespace klb {

// The settings in koulingban.conf, an INI file beside the window's state
// (~/.config/koulingban/). Qt writes it whole to a temporary file that is
// renamed over the old one, so a crash leaves the old settings or the new.
class IniSettingsStore final : public SettingsStore {
public:
    // The user's file.
    IniSettingsStore();
    // Another file (tests).
    explicit IniSettingsStore(const QString& path);

    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

    QString filePath() const { return m_settings.fileName(); }

private:
    QSettings m_settings;
};

} // namespace klb
