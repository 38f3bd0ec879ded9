#pragma once

#include <QObject>
#include <QRect>
#include <QSet>
#include <QString>

#include <optional>

namespace klb {

class SettingsStore;

// What the user has set, by the keys of koulingban.conf. Every value is
// checked when read: one out of range or of the wrong type is read as its
// default, and said once on the console. Changes are kept at once and
// announced, so whatever follows a setting applies it live.
class Settings final : public QObject {
    Q_OBJECT

public:
    // The keys, as a packager or a user writes them in the file.
    static inline const QString knockVolumeKey = QStringLiteral("sound/knockVolume");
    static inline const QString chantVolumeKey = QStringLiteral("sound/chantVolume");
    static inline const QString roundBellKey = QStringLiteral("sound/roundBell");
    static inline const QString roundSizeKey = QStringLiteral("count/roundSize");
    static inline const QString dailyGoalKey = QStringLiteral("count/dailyGoal");
    static inline const QString floatingMeritKey = QStringLiteral("display/floatingMerit");
    static inline const QString trayIconKey = QStringLiteral("desktop/trayIcon");
    static inline const QString closeToTrayKey = QStringLiteral("desktop/closeToTray");
    static inline const QString knockAnywhereKey = QStringLiteral("desktop/knockAnywhere");
    static inline const QString knockAnywhereShortcutKey = QStringLiteral("desktop/knockAnywhereShortcut");
    static inline const QString miniWindowGeometryKey = QStringLiteral("desktop/miniWindowGeometry");
    static inline const QString autostartKey = QStringLiteral("desktop/autostart");

    static constexpr int maxRoundSize = 10000;
    static constexpr int maxDailyGoal = 100000;

    explicit Settings(SettingsStore& store, QObject* parent = nullptr);

    // 0–100 %, default 100.
    int knockVolume() const { return intValue(knockVolumeKey, 100, 0, 100); }
    int chantVolume() const { return intValue(chantVolumeKey, 100, 0, 100); }
    // Default on.
    bool roundBell() const { return boolValue(roundBellKey, true); }
    // 0: no rounds (the default); else 1–10 000 knocks a round.
    int roundSize() const { return intValue(roundSizeKey, 0, 0, maxRoundSize); }
    // 0: no goal (the default); else 1–100 000 knocks a day.
    int dailyGoal() const { return intValue(dailyGoalKey, 0, 0, maxDailyGoal); }
    // Default off.
    bool floatingMerit() const { return boolValue(floatingMeritKey, false); }
    bool trayIcon() const { return boolValue(trayIconKey, true); }
    bool closeToTray() const { return boolValue(closeToTrayKey, false); }
    bool knockAnywhere() const { return boolValue(knockAnywhereKey, false); }
    // In QKeySequence::PortableText, default Ctrl+Alt+K; checked by whoever parses it.
    QString knockAnywhereShortcut() const;
    std::optional<QRect> miniWindowGeometry() const;
    bool autostart() const { return boolValue(autostartKey, false); }

    void setInt(const QString& key, int value);
    void setBool(const QString& key, bool value);
    void setText(const QString& key, const QString& value);
    void setRect(const QString& key, const QRect& value);
    // Back to its default: the entry leaves the file.
    void reset(const QString& key);

    // For keys whose value needs more than a type check (a key sequence):
    // read as the default, said once.
    void reportBad(const QString& key, const QString& why) const;

signals:
    void changed(const QString& key);

private:
    int intValue(const QString& key, int fallback, int least, int most) const;
    bool boolValue(const QString& key, bool fallback) const;
    void set(const QString& key, const QVariant& value);

    SettingsStore& m_store;
    // The keys already said to be bad, so each is said once.
    mutable QSet<QString> m_reported;
};

} // namespace klb
