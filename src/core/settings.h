/*
 * Declares the settings as one macro table and expands it three times inside a QObject: into
 * properties, into accessors with their constants, and into change signals. A getter passes its
 * key and declared kind to the read() overload for that kind, which checks what the store holds.
 * Setters and resets share one write() template, which reads the old value, has keep() change the
 * store, reads again and emits the row's signal if the two differ. The values themselves live only
 * in the store; the one state held here is the set of keys already reported as bad. The last
 * column of a row is text that none of the three expansions uses.
 */
#pragma once

#include "settingkinds.h"

#include <QObject>
#include <QRect>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>
#include <type_traits>

// Every setting, once: its type, its name (capitalised for its setter and reset), its key in
// koulingban.conf, its kind with the default and range, and what the README's table says of it.
// From each row come a getter name(), setName(), resetName(), a NOTIFY signal nameChanged(value),
// nameKey and nameDeclared.
// clang-format off
#define KLB_SETTINGS(X)                                                                                                \
    X(int, knockVolume, KnockVolume, "sound/knockVolume", (IntSetting{100, 0, 100}),                                   \
      "叩击音量, 0–100: the knocks' and the bell's stream volume on the sound server")                                 \
    X(int, chantVolume, ChantVolume, "sound/chantVolume", (IntSetting{100, 0, 100}),                                   \
      "诵经音量, 0–100: the chant's stream volume; 0 is silence, the stream keeps going")                              \
    X(bool, roundBell, RoundBell, "sound/roundBell", (BoolSetting{true}),                                              \
      "每轮圆满时鸣磬: a bell (`assets/music/bell.mp3`) with the knock that fills a round")                            \
    X(QString, knockFile, KnockFile, "sound/knockFile", (TextSetting{""}),                                             \
      "叩击声: empty = 默认 (`assets/music/qorvane.mp3`), else the path of the user's own sound as 选择文件… copied it "  \
      "into `~/.local/share/koulingban/koulingban/sounds/`; at most 2 s")                                             \
    X(QString, chantFile, ChantFile, "sound/chantFile", (TextSetting{""}),                                             \
      "诵经: empty = 默认 (`assets/music/the_great_compassion_mantra.mp3`), else the copy of the user's own; at most "   \
      "10 minutes")                                                                                                    \
    X(QString, bellFile, BellFile, "sound/bellFile", (TextSetting{""}),                                                \
      "圆满铃声: empty = 默认 (`assets/music/bell.mp3`), else the copy of the user's own; at most 30 s")                \
    X(int, roundSize, RoundSize, "count/roundSize", (IntSetting{0, 0, 10000}),                                         \
      "每轮次数: 0 = 不分轮, else 1–10000 (27, 54 and 108 by name); shows \"第 R 轮 · n / 108\" under the merit")       \
    X(int, dailyGoal, DailyGoal, "count/dailyGoal", (IntSetting{0, 0, 100000}),                                        \
      "每日目标: 0 = 不设, else 1–100000; \"今日 n / goal\" on the knock and statistics screens")                      \
    X(bool, floatingMerit, FloatingMerit, "display/floatingMerit", (BoolSetting{false}),                               \
      "叩击时显示“功德 +1”: a \"功德 +1\" rising from the woodblock at each knock")                                    \
    X(bool, showAutoKnockState, ShowAutoKnockState, "display/showAutoKnockState", (BoolSetting{false}),                \
      "显示自动叩灵板状态: the auto-knock button drawn filled while auto-knock is on; off, it looks the same either way") \
    X(QString, language, Language, "display/language", (TextSetting{"zh_Hans"}),                                       \
      "语言: `zh_Hans` 简体中文, `zh_Hant` 繁體中文, or `system` 跟随系统 (zh_TW, zh_HK and zh_MO read Traditional, "    \
      "every other Simplified); applied at once, every screen said again where it stands")                                                                       \
    X(int, appearance, Appearance, "display/appearance", (IntSetting{0, 0, 2}),                                       \
      "外观: 0 = 浅色 (the colours of old), 1 = 深色 (the same seed's dark tones), 2 = 跟随系统 (the desktop's "       \
      "`color-scheme` through the settings portal, live; light where there is none)")                                  \
    X(bool, trayIcon, TrayIcon, "desktop/trayIcon", (BoolSetting{true}),                                               \
      "托盘图标: the tray icon, shown or hidden at once")                                                              \
    X(bool, closeToTray, CloseToTray, "desktop/closeToTray", (BoolSetting{false}),                                     \
      "关闭窗口时留在托盘: the desktop's close button hides the window in the tray, while a tray host shows the icon; "\
      "greyed and unticked while 托盘图标 is off, its value kept")                                                     \
    X(bool, knockAnywhere, KnockAnywhere, "desktop/knockAnywhere", (BoolSetting{false}),                               \
      "任意处叩击: the combination below knocks whichever window has the focus")                                       \
    X(QString, knockAnywhereShortcut, KnockAnywhereShortcut, "desktop/knockAnywhereShortcut",                          \
      (TextSetting{"Ctrl+Alt+K"}),                                                                                     \
      "its key combination, in `QKeySequence::PortableText`: one combination with a modifier (and a letter, digit, "   \
      "F-key or Space)")                                                                                               \
    X(std::optional<QRect>, miniWindowGeometry, MiniWindowGeometry, "desktop/miniWindowGeometry", (RectSetting{}),     \
      "where 小木板 was last left")                                                                                    \
    X(bool, autostart, Autostart, "desktop/autostart", (BoolSetting{false}),                                           \
      "登录时启动: writes `~/.config/autostart/com.example.koulingban.desktop` (`$XDG_CONFIG_HOME`), removed when "    \
      "off; set to `true` by hand, the entry is written at the next start")                                            \
    X(QString, practicesCurrent, PracticesCurrent, "practices/current", (TextSetting{"gongde"}),                       \
      "the id of the practice knocks count towards, kept across starts; an id no practice has reads as the first practice's")  \
    X(int, sittingGap, SittingGap, "sitting/gapMinutes", (IntSetting{10, 5, 120}),                                     \
      "一次功课的间隔, 5–120 minutes: a sitting ends after so long without a knock; the next knock starts another")    \
    X(bool, showSitting, ShowSitting, "sitting/show", (BoolSetting{false}),                                            \
      "显示本次: \"本次 n 次 · mm:ss\" under the merit line, the sitting's count on 小木板; rounds count from the "     \
      "sitting's first knock")                                                                                         \
    X(bool, dedication, Dedication, "sitting/dedication", (BoolSetting{false}),                                        \
      "回向: 结束本次 (menu, tray, the `end-sitting` action) shows the dedication with the sitting's figures, and the " \
      "chant fades out")                                                                                               \
    X(QString, dedicationText, DedicationText, "sitting/dedicationText",                                               \
      (TextSetting{"愿以此功德，庄严佛净土。上报四重恩，下济三途苦。若有见闻者，悉发菩提心。尽此一报身，同生极乐国。"}),  \
      "the dedication's text; empty reads as the default")                                                            \
    X(int, chantMode, ChantMode, "sound/chant", (IntSetting{0, 0, 2}),                                                 \
      "诵经: 0 = 一直播放, 1 = 本次结束后停止 (faded out when the sitting ends or idles out), 2 = 不播放 (knocks only)")   \
    X(int, autoKnockPace, AutoKnockPace, "autoKnock/paceMs", (IntSetting{2000, 500, 10000}),                           \
      "自动叩击节奏, 500–10000 ms: the time between auto-knock's knocks")                                              \
    X(int, autoKnockStop, AutoKnockStop, "autoKnock/stopAt", (IntSetting{0, 0, 2}),                                    \
      "自动叩击停止于: 0 = 不停止, 1 = 本轮圆满 (the knock that fills a round), 2 = 今日目标 (the knock that meets it)")   \
    X(bool, rememberAutoKnock, RememberAutoKnock, "autoKnock/remember", (BoolSetting{false}),                          \
      "记住自动叩击: auto-knock is on at start if it was on at the last quit")                                          \
    X(bool, autoKnockWasOn, AutoKnockWasOn, "autoKnock/wasOn", (BoolSetting{false}),                                   \
      "whether auto-knock was on when last switched or at quit; read only with 记住自动叩击 on") \
    X(bool, startHidden, StartHidden, "desktop/startHidden", (BoolSetting{false}),                                     \
      "启动时隐藏到托盘: started at login, the app shows no window: the tray icon, or 小木板 if it was open at the "    \
      "last quit; without a tray host the window as always")                                                           \
    X(bool, notifyWhenHidden, NotifyWhenHidden, "desktop/notifyWhenHidden", (BoolSetting{false}),                      \
      "隐藏时通知: 圆满一轮 and 今日目标已圆满 as desktop notifications while the window is hidden, minimised or only "  \
      "小木板 shows; each kind replaces its last one")                                                                 \
    X(bool, miniWindowLastUsed, MiniWindowLastUsed, "desktop/miniWindowLastUsed", (BoolSetting{false}),                \
      "whether 小木板 was showing at the last quit, for 启动时隐藏到托盘; not shown in 设置")                            \
    X(bool, trayNoticeGiven, TrayNoticeGiven, "desktop/trayNoticeGiven", (BoolSetting{false}),                         \
      "set once the first close to the tray has said \"叩灵板仍在托盘中运行\"; not shown in 设置")                     \
    X(bool, reminder, Reminder, "reminder/enabled", (BoolSetting{false}),                                              \
      "每日提醒: one notification a day at the time below, on the days below, while the current practice's goal "       \
      "for today (with no goal: a knock of it) is not met")                                                                                             \
    X(int, reminderTime, ReminderTime, "reminder/time", (IntSetting{1200, 0, 1439}),                                   \
      "its time, in minutes after midnight, local time: 0–1439 (1200 = 20:00)")                                                \
    X(int, reminderDays, ReminderDays, "reminder/days", (IntSetting{127, 1, 127}),                                     \
      "its days of the week, one bit each from Monday (1) to Sunday (64); 127 = every day")                           \
    X(QString, reminderShownOn, ReminderShownOn, "reminder/shownOn", (TextSetting{""}),                               \
      "the day it last came (`yyyy-MM-dd`), so a restart never brings it twice; not shown in 设置") \
    X(QString, syncFolder, SyncFolder, "sync/folder", (TextSetting{""}),                                               \
      "同步文件夹: empty = off; else a folder a sync tool (Syncthing, Nextcloud, a network share) keeps on every "     \
      "computer, where this one keeps `koulingban-<machine>.json` and reads the others'")                              \
    X(QString, syncMachine, SyncMachine, "sync/machine", (TextSetting{""}),                                            \
      "this computer's id in the sync folder, made at random when a folder is first set; a copy of this file on "      \
      "another computer must not keep it")                                                                             \
    X(QString, syncMachineName, SyncMachineName, "sync/machineName", (TextSetting{""}),                                \
      "the name 设置 → 同步 shows for this computer, the host name when a folder is first set")
// clang-format on

namespace klb {

// A forward declaration is enough, since the class holds only a reference and the template at the
// end of this header reaches the store through read() and keep(), whose bodies are in
// settings.cpp.
class SettingsStore;

// What the user has set, by the keys of koulingban.conf. Every value is
// checked when read: one out of range or of the wrong type is read as its
// default and said once on the console, and the file keeps it as written
// until the user sets that setting. Changes are kept at once and announced,
// each by its own signal, so whatever follows a setting applies it live.
class Settings final : public QObject {
    Q_OBJECT
#define KLB_SETTING_PROPERTY(Type, name, Name, key, declared, row)                                                     \
    Q_PROPERTY(Type name READ name WRITE set##Name RESET reset##Name NOTIFY name##Changed)
    KLB_SETTINGS(KLB_SETTING_PROPERTY)
#undef KLB_SETTING_PROPERTY

public:
    // Reads nothing yet, so a bad entry is first noticed when its getter or setter is called. The
    // store is not owned and has to outlive this object.
    explicit Settings(SettingsStore& store, QObject* parent = nullptr);

// The parentheses around a row's kind, as in (IntSetting{100, 0, 100}), are needed: the
// preprocessor does not treat braces as grouping, and the commas would split the kind into several
// arguments. The kind's C++ type selects the read() and entry() overloads at compile time, so a
// row's type has to be the Value type of its kind. Otherwise the value would be converted without
// notice: an int row with a BoolSetting would turn 2 into true. A setter passes a value to
// write(), a reset passes std::nullopt, and both name the same signal.
#define KLB_SETTING_MEMBERS(Type, name, Name, key, declared, row)                                                      \
    static inline const QString name##Key = QStringLiteral(key);                                                       \
    static constexpr auto name##Declared = declared;                                                                   \
    Type name() const                                                                                                  \
    {                                                                                                                  \
        return read(name##Key, name##Declared);                                                                        \
    }                                                                                                                  \
    void set##Name(const Type& value)                                                                                  \
    {                                                                                                                  \
        write(name##Key, name##Declared, value, &Settings::name##Changed);                                             \
    }                                                                                                                  \
    /* Back to its default: the entry leaves the file. */                                                              \
    void reset##Name()                                                                                                 \
    {                                                                                                                  \
        write(name##Key, name##Declared, std::nullopt, &Settings::name##Changed);                                      \
    }
    // The generated bodies use read(), write() and the signals, all declared further down. That
    // works because member function bodies inside a class are compiled as if the class were
    // already complete.
    KLB_SETTINGS(KLB_SETTING_MEMBERS)
#undef KLB_SETTING_MEMBERS

    // For keys whose value needs more than a type check (a key sequence):
    // read as the default, said once.
    void reportBad(const QString& key, const QString& why) const;

signals:
// The argument is what the getter now returns, not what the setter was given: after
// setKnockVolume(150) on a stored 80, knockVolumeChanged carries 100. The parameter type matters
// as well, since write() takes its Value type from this signature.
#define KLB_SETTING_SIGNAL(Type, name, Name, key, declared, row) void name##Changed(const Type& value);
    // Only declarations are generated, as moc supplies the bodies of signals. They are emitted
    // from write() alone, so a change made to the store by another route is seen by the next
    // getter call but is not announced.
    KLB_SETTINGS(KLB_SETTING_SIGNAL)
#undef KLB_SETTING_SIGNAL

private:
    // A number out of range gives the default, not the nearest bound, unlike entry(), which
    // clamps. With sittingGap declared as {10, 5, 120}, a 3 in the file reads as 10, while
    // setSittingGap(3) stores 5.
    int read(const QString& key, const IntSetting& declared) const;
    // Accepts a real bool as well as text, whichever the store hands back. Words such as "yes" or
    // "0" are not understood and give the default, so either of them under sound/roundBell, whose
    // default is true, reads as true.
    bool read(const QString& key, const BoolSetting& declared) const;
    // Surrounding white space is dropped, so " zh_Hant " reads as "zh_Hant", and a text of nothing
    // but spaces counts as empty. This overload never reports anything: a caller that finds the
    // text unusable calls reportBad() itself and chooses its own fallback.
    QString read(const QString& key, const TextSetting& declared) const;
    // Returns std::nullopt both for a missing entry and for one that is no plausible rectangle;
    // only the second is reported, and the caller cannot tell them apart by the result.
    std::optional<QRect> read(const QString& key, const RectSetting& declared) const;
    // The entry a value is kept as; none for the default of a setting without one.
    static QVariant entry(const IntSetting& declared, int value);
    // Always a valid entry, as for numbers: setting such a value to its default still writes it to
    // the file. Only the reset function takes the entry out again, which matters if a default is
    // ever changed, since a written value stays and a missing one follows the new default.
    static QVariant entry(const BoolSetting& declared, bool value);
    // A blank text becomes "no entry", so setLanguage("  ") has the same effect as
    // resetLanguage(), and the language then reads as "zh_Hans". Trimming here matches the
    // trimming in read(), so a text comes back just as it was stored.
    static QVariant entry(const TextSetting& declared, const QString& value);
    // For this kind the value is itself optional, so write() receives one optional inside another.
    // An empty outer one is a reset and never gets here; an empty inner one does, and gives an
    // invalid QVariant. Both end with the entry removed.
    static QVariant entry(const RectSetting& declared, const std::optional<QRect>& value);
    // Keeps the value (none: removes the entry), and announces it if what is read changes.
    template <typename Declared, typename Value>
    void write(const QString& key, const Declared& declared, const std::optional<std::type_identity_t<Value>>& value,
               void (Settings::*announce)(const Value&));
    // Changes the store and nothing else: it neither checks the entry nor emits a signal, so it is
    // meant to be called through write(). An invalid entry means removal, and an entry equal to
    // the stored one is not written again. It also forgets that the key was reported, whether or
    // not the store changes.
    void keep(const QString& key, const QVariant& entry);

    // Asked on each read, with no copy kept beside it, so a getter called from a slot of a change
    // signal already returns the new value.
    SettingsStore& m_store;
    // The keys already said to be bad, so each is said once.
    mutable QSet<QString> m_reported;
};

// Defined in the header because the generated inline setters instantiate it wherever they are
// used. Value is deduced from the signal pointer alone: std::type_identity_t keeps the value
// parameter out of deduction, which lets a plain int, or std::nullopt, convert to the optional. A
// new kind of setting needs a read() and an entry() overload, and a value type that can be
// compared with !=.
template <typename Declared, typename Value>
void Settings::write(const QString& key, const Declared& declared,
                     const std::optional<std::type_identity_t<Value>>& value, void (Settings::*announce)(const Value&))
{
    // Has to come before keep(), which replaces the entry. If the stored entry is bad and has not
    // been reported yet, this read reports it, even though it is about to be overwritten.
    const Value before = read(key, declared);
    // Runs even if the value read will stay the same, because the file may still need the change.
    // With "200" stored for knockVolume, the value before is the default 100; setKnockVolume(100)
    // replaces the bad entry with 100, and no signal follows.
    keep(key, value ? entry(declared, *value) : QVariant());
    // Reads back instead of comparing with the value passed in, since entry() may have clamped or
    // trimmed it, and a reset has no value to compare. With knockVolume at 100,
    // setKnockVolume(150) stores 100 again, so both reads give 100 and nothing is emitted.
    // Resetting it from 80 removes the entry, reads 100 and announces that. The store is already
    // up to date when the signal goes out, so a slot may call getters or setters.
    if (const Value after = read(key, declared); after != before)
        emit(this->*announce)(after);
}

} // namespace klb
