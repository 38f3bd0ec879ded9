#pragma once

#include "appmetadata.h"
#include "autostartentry.h"
#include "backupshelf.h"
#include "clock.h"
#include "desktopcolorscheme.h"
#include "desktopnotifier.h"
#include "globalshortcut.h"
#include "meritstore.h"
#include "periodictimer.h"
#include "practicerecord.h"
#include "settingsstore.h"
#include "soundfiles.h"
#include "soundoutput.h"
#include "soundplayer.h"
#include "syncedcounts.h"
#include "trayhost.h"
#include "urlopener.h"
#include "userfiles.h"

#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <stdexcept>

#include <memory>

// Test stand-ins that record what the screen asked of them.
namespace klb::test {

struct SoundLog {
    QStringList calls; // "<source>:<call>"
    // Matches whole entries, so the source has to be included: "knock:play" is counted, "play"
    // alone is not.
    int count(const QString& call) const { return int(calls.count(call)); }
};

// The log is shared, so it can still be read after the screen has destroyed its player, and
// several players can write to one log in call order.
class FakeSoundPlayer final : public SoundPlayer {
public:
    explicit FakeSoundPlayer(std::shared_ptr<SoundLog> log)
        : m_log(std::move(log))
    {
    }
    void setSource(const QString& assetName) override
    {
        // Keeps only the file's base name: "sounds/knock.wav" becomes "knock.wav", then "knock".
        // It is set before record(), so the entry reads "knock:source" under the new name.
        m_source = assetName.section(u'/', -1).section(u'.', 0, 0);
        record(QStringLiteral("source"));
    }
    void setLooping(bool looping) override { record(looping ? QStringLiteral("loop") : QStringLiteral("once")); }
    void play() override { record(QStringLiteral("play")); }
    void stop() override { record(QStringLiteral("stop")); }
    void setVolume(int percent) override { record(QStringLiteral("volume %1").arg(percent)); }

private:
    // The prefix is the source at the time of the call. Before the first setSource() it is empty,
    // giving entries such as ":play".
    void record(const QString& call) { m_log->calls << m_source + u':' + call; }
    std::shared_ptr<SoundLog> m_log;
    QString m_source;
};

// A sound output whose server comes and goes when the test says.
class FakeSoundOutput final : public SoundOutput {
public:
    explicit FakeSoundOutput(std::shared_ptr<SoundLog> log = std::make_shared<SoundLog>())
        : m_log(std::move(log))
    {
    }
    std::unique_ptr<SoundPlayer> createPlayer() override { return std::make_unique<FakeSoundPlayer>(m_log); }
    void warmUp() override {}
    void onAvailability(AvailabilityHandler handler) override { m_availability = std::move(handler); }
    void report(bool available)
    {
        if (m_availability)
            m_availability(available);
    }

private:
    std::shared_ptr<SoundLog> m_log;
    AvailabilityHandler m_availability;
};

// The merit store in memory: entries "credit" and "sound" with the rules of
// the real one, and a health the test sets.
class FakeMeritStore final : public MeritStore {
public:
    QJsonObject entries;
    bool afreshWorks = true;
    int afreshCalls = 0;

    QFuture<qint64> loadCredit() override
    {
        const std::optional<qint64> credit = storedCredit();
        return credit ? QtFuture::makeReadyFuture(*credit) : failed<qint64>();
    }
    QFuture<void> addCredit() override
    {
        const std::optional<qint64> credit = storedCredit();
        if (!credit)
            return failed<void>();
        entries.insert(QStringLiteral("credit"), *credit + 1);
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> deleteCredit() override
    {
        if (m_health == StoreHealth::cannotRead)
            return failed<void>();
        entries.remove(QStringLiteral("credit"));
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> changeCredit(qint64 by) override
    {
        const std::optional<qint64> credit = storedCredit();
        if (!credit)
            return failed<void>();
        entries.insert(QStringLiteral("credit"), std::max<qint64>(0, *credit + by));
        return QtFuture::makeReadyFuture();
    }
    QFuture<bool> loadSound() override
    {
        const QJsonValue sound = entries.value(QStringLiteral("sound"));
        if (m_health == StoreHealth::cannotRead || !(sound.isUndefined() || sound.isBool()))
            return failed<bool>();
        return QtFuture::makeReadyFuture(sound.toBool(true));
    }
    QFuture<void> setSound(bool on) override
    {
        if (m_health == StoreHealth::cannotRead)
            return failed<void>();
        entries.insert(QStringLiteral("sound"), on);
        return QtFuture::makeReadyFuture();
    }

    StoreHealth health() const override { return m_health; }
    // Holds one listener; setting another replaces it.
    void setHealthListener(std::function<void()> listener) override { m_listener = std::move(listener); }
    bool startAfresh() override
    {
        // Counted before the outcome is known, so failed attempts show up too.
        ++afreshCalls;
        if (!afreshWorks)
            return false;
        // The entries are emptied before setHealth() runs the listener, so a listener that reloads
        // at once finds a fresh store.
        entries = {};
        setHealth(StoreHealth::ok);
        return true;
    }

    void setHealth(StoreHealth health)
    {
        // The health is stored before the listener runs, so health() already gives the new value
        // inside it. The listener is called even if the health is unchanged.
        m_health = health;
        if (m_listener)
            m_listener();
    }

private:
    std::optional<qint64> storedCredit() const
    {
        const QJsonValue credit = entries.value(QStringLiteral("credit"));
        // toInteger() returns its argument when the value is no whole number, so two different
        // defaults expose one: 5 gives 5 and 5 and passes, while "x" or 2.5 gives 0 and 1 and is
        // rejected.
        if (m_health == StoreHealth::cannotRead ||
            !(credit.isUndefined() || credit.toInteger(0) == credit.toInteger(1)))
            return std::nullopt;
        return credit.toInteger(0);
    }
    template <typename T>
    static QFuture<T> failed()
    {
        // The exception is stored in the future and thrown when the caller asks for the result,
        // not here.
        return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(std::runtime_error("cannot read")));
    }

    StoreHealth m_health = StoreHealth::ok;
    std::function<void()> m_listener;
};

// Timers that tick only when the test says so.
struct TimerBoard {
    // Shared by the board and the handle given to the app. A stopped timer keeps its entry with
    // alive false, so its period can still be checked and positions in timers do not shift.
    struct Entry {
        std::chrono::milliseconds period;
        std::function<void()> tick;
        bool alive = true;
    };
    std::vector<std::shared_ptr<Entry>> timers;

    int running() const
    {
        return int(std::count_if(timers.begin(), timers.end(), [](const auto& t) { return t->alive; }));
    }
    // The timers of that period only.
    void tick(std::chrono::milliseconds period)
    {
        for (const auto& t : std::vector(timers))
            if (t->alive && t->period == period)
                t->tick();
    }
    void tickAll()
    {
        for (const auto& t : std::vector(timers))
            if (t->alive)
                t->tick();
    }
    PeriodicTimerFactory factory()
    {
        return [this](std::chrono::milliseconds period, std::function<void()> tick) -> std::unique_ptr<PeriodicTimer> {
            auto entry = std::make_shared<Entry>(Entry{period, std::move(tick)});
            timers.push_back(entry);
            return std::make_unique<Handle>(entry);
        };
    }

private:
    class Handle final : public PeriodicTimer {
    public:
        explicit Handle(std::shared_ptr<Entry> entry)
            : m_entry(std::move(entry))
        {
        }
        // Destroying the handle is what stops the timer. The entry itself lives on in the board.
        ~Handle() override { m_entry->alive = false; }

    private:
        std::shared_ptr<Entry> m_entry;
    };
};

// A clock the test sets, in whatever time zone it names.
class FakeClock final : public Clock {
public:
    // Carries a fixed offset of eight hours from UTC, so results do not depend on the time zone of
    // the machine.
    QDateTime at = QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::OffsetFromUTC, 8 * 3600);
    QDateTime now() const override { return at; }
};

// A record in memory, on a day the test picks. With loaded false and knocks in
// unread it is still being read: finishLoading() adds them, as the read does.
// kept is 功德's tally, others those of the other practices (and merit their merits).
class FakeRecord final : public PracticeRecord {
public:
    QDate day = QDate(2026, 12, 16);
    int hour = 9;
    int knocks = 0;
    RecordTally kept;
    StoreHealth state = StoreHealth::ok;
    ErrorKind reason = ErrorKind::none;
    int setAsides = 0;
    int takenBack = 0;
    std::map<QDate, qint64> imported; // the last import asked for
    QString importedInto;
    bool loaded = true;
    RecordTally unread;

    void finishLoading()
    {
        kept.add(unread);
        unread = {};
        loaded = true;
        emit changed();
    }
    bool isLoaded() const override { return loaded; }
    using PracticeRecord::addKnock;
    using PracticeRecord::importDays;
    void addKnock(const QString& practiceId) override
    {
        ++knocks;
        if (practiceId == Practice::firstId) {
            kept.add(day, hour, 1);
        } else {
            others[practiceId].add(day, hour, 1);
            ++merit[practiceId];
        }
        lastKnocked = practiceId;
        emit changed();
    }
    QString lastKnocked;
    std::map<QString, RecordTally> others;
    std::map<QString, qint64> merit;
    std::vector<Practice> list;
    int listWrites = 0;
    QStringList removed;
    const RecordTally& tallyOf(const QString& practiceId) const override
    {
        static const RecordTally none;
        const auto it = others.find(practiceId);
        return practiceId == Practice::firstId ? kept : it == others.end() ? none : it->second;
    }
    std::vector<Practice> practices() const override { return list; }
    void setPractices(const std::vector<Practice>& practices) override
    {
        list = practices;
        ++listWrites;
    }
    void removePractice(const QString& practiceId) override
    {
        removed << practiceId;
        others.erase(practiceId);
        merit.erase(practiceId);
        emit changed();
    }
    bool joinPractice(const QString& from, const QString& into) override
    {
        if (!loaded || from == into || from == Practice::firstId || into == Practice::firstId)
            return false;
        others[into].add(others[from]);
        others.erase(from);
        merit[into] += merit[from];
        merit.erase(from);
        const bool hasInto = std::any_of(list.begin(), list.end(), [&](const Practice& p) { return p.id == into; });
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->id == from) {
                if (hasInto)
                    list.erase(it);
                else
                    it->id = into;
                break;
            }
        }
        emit changed();
        return true;
    }
    qint64 meritOf(const QString& practiceId) const override
    {
        const auto it = merit.find(practiceId);
        return it == merit.end() ? 0 : it->second;
    }
    void resetMeritOf(const QString& practiceId) override { merit[practiceId] = 0; }
    void changeMeritOf(const QString& practiceId, qint64 by) override { merit[practiceId] += by; }
    bool takeBackKnock() override
    {
        if (knocks == 0)
            return false;
        --knocks;
        ++takenBack;
        if (lastKnocked == Practice::firstId) {
            kept.add(day, hour, -1);
        } else {
            others[lastKnocked].add(day, hour, -1);
            --merit[lastKnocked];
        }
        emit changed();
        return true;
    }
    // As a read of the record that holds list and merit says it.
    void readPractices() { emit practicesRead(); }
    const RecordTally& tally() const override
    {
        if (others.empty())
            return kept;
        all = kept;
        for (const auto& [id, tally] : others)
            all.add(tally);
        return all;
    }
    mutable RecordTally all;
    QDate today() const override { return day; }
    int currentHour() const override { return hour; }
    StoreHealth health() const override { return state; }
    ErrorKind problem() const override { return reason; }
    QString filePath() const override { return QStringLiteral("/nowhere/practice-record.sqlite"); }
    void clear() override
    {
        kept = {};
        emit changed();
    }
    qint64 importDays(const std::map<QDate, qint64>& days, const QString& practiceId) override
    {
        if (!loaded)
            return -1;
        imported = days;
        importedInto = practiceId;
        RecordTally& into = practiceId == Practice::firstId ? kept : others[practiceId];
        qint64 added = 0;
        for (const auto& [when, count] : days) {
            const qint64 more = count - into.on(when);
            if (more > 0) {
                into.add(when, -1, more);
                added += more;
            }
        }
        emit changed();
        return added;
    }
    void setAsideAndStartNew() override { ++setAsides; }
};

// Backups the test lists; restores are recorded and answered at once, or
// with failWith's error.
class FakeBackupShelf final : public BackupShelf {
public:
    QList<Backup> backups;
    QList<std::pair<QString, bool>> restores;
    ErrorKind failWith = ErrorKind::none;
    // The from of each list() asked for.
    QList<int> lists;
    int looks = 0;
    // What a restore does to the other fakes.
    std::function<void(const Backup&, bool)> onRestore;

    void list(int from) override
    {
        lists.append(from);
        emit listed(backups.mid(from, pageSize), from, from + pageSize < backups.size());
    }
    void lookForLeftovers() override { ++looks; }
    void restore(const Backup& backup, bool withMerit) override
    {
        restores.append({backup.file, withMerit});
        if (failWith == ErrorKind::none && onRestore)
            onRestore(backup, withMerit);
        emit restored(backup, withMerit, failWith);
    }
};

// Exports and imports held until the test answers them, in the order asked,
// as a disk that takes its time would.
class HeldUserFiles final : public UserFiles {
public:
    struct Call {
        QString path;
        QByteArray bytes; // written
        QDate today;      // read; invalid for a write
    };
    QList<Call> calls;

    void write(const QString& path, const QByteArray& bytes) override { calls.append({path, bytes, {}}); }
    void readDays(const QString& path, QDate today) override { calls.append({path, {}, today}); }
    // Answers the oldest call: a read gets the days in bytes, a write only the error.
    void answer(ErrorKind error = ErrorKind::none, const QByteArray& bytes = {})
    {
        const Call call = calls.takeFirst();
        if (!call.today.isValid())
            emit written(call.path, error);
        else
            emit daysRead(call.path,
                          error == ErrorKind::none ? CsvImport::read(bytes, call.today) : CsvImport::Result(), error);
    }
};

// The user's own sounds held until the test answers, in the order asked, as a slow decode would.
class HeldSoundFiles final : public SoundFiles {
public:
    struct Call {
        SoundUse use;
        QString path;
        bool check = false;
    };
    QList<Call> calls;

    void take(SoundUse use, const QString& path) override { calls.append({use, path, false}); }
    void check(SoundUse use, const QString& kept) override { calls.append({use, kept, true}); }
    // Answers the oldest call.
    void answer(const SoundVerdict& verdict)
    {
        const Call call = calls.takeFirst();
        if (call.check)
            emit checked(call.use, call.path, verdict);
        else
            emit taken(call.use, call.path, verdict);
    }
};

// A settings file in memory: what the test puts there is what is read.
class MemorySettingsStore final : public SettingsStore {
public:
    QVariantMap entries;
    // A missing key gives an invalid QVariant, which lets the caller tell it from a stored value.
    QVariant value(const QString& key) const override { return entries.value(key); }
    void setValue(const QString& key, const QVariant& value) override { entries.insert(key, value); }
    void remove(const QString& key) override { entries.remove(key); }
};

// The desktop's colour scheme as the test says it: how often it was asked, and its answers on demand.
class FakeDesktopColorScheme final : public DesktopColorScheme {
public:
    int watches = 0;
    Changed changed;

    void watch(Changed listener) override
    {
        ++watches;
        changed = std::move(listener);
    }
    void say(bool dark) const { changed(dark); }
};

// A login entry in memory: each set() the app asks for, and a refusal the test names.
class FakeAutostart final : public AutostartEntry {
public:
    bool present = false;
    QString refuseWith;
    QList<bool> sets;

    QString set(bool on) override
    {
        sets << on;
        if (!refuseWith.isEmpty())
            return refuseWith;
        present = on;
        return {};
    }
    bool isSet() const override { return present; }
};

// Metadata that names one version at once.
class FixedMetadata final : public AppMetadata {
public:
    explicit FixedMetadata(QString version)
        : m_version(std::move(version))
    {
    }
    QFuture<QString> productVersion() override { return QtFuture::makeReadyFuture(m_version); }

private:
    QString m_version;
};

// Links that go nowhere.
class NoUrls final : public UrlOpener {
public:
    bool open(const QUrl&) override { return true; }
};

// A global shortcut the test presses; it refuses what the test says is taken.
class FakeGlobalShortcut final : public GlobalShortcut {
public:
    QKeySequence bound;
    QKeySequence taken;
    int binds = 0;

    bool bind(const QKeySequence& combination, Activated activated) override
    {
        ++binds;
        bound = {};
        if (combination == taken) {
            m_problem = combination.toString(QKeySequence::PortableText) + QStringLiteral(" is taken");
            m_refusal = Refusal::taken;
            return false;
        }
        m_refusal = Refusal::none;
        bound = combination;
        m_activated = std::move(activated);
        return true;
    }
    void unbind() override
    {
        bound = {};
        m_activated = {};
    }
    QString problem() const override { return m_problem; }
    Refusal refusal() const override { return m_refusal; }
    void onRefused(const Refused& refused) override { m_refused = refused; }
    void press() const
    {
        if (m_activated)
            m_activated();
    }
    // As a portal answers after the bind: the binding is gone.
    void refuse(const QString& why)
    {
        unbind();
        m_refusal = Refusal::refused;
        if (m_refused)
            m_refused(why);
    }

private:
    Activated m_activated;
    Refused m_refused;
    QString m_problem;
    Refusal m_refusal = Refusal::none;
};

// A tray that is there or not as the test says.
class FakeTrayHost final : public TrayHost {
public:
    bool present() const override { return m_present; }
    void onChanged(Changed changed) override { m_changed = std::move(changed); }
    void askListed(Listed answer) override
    {
        // Counted before the answer is given, so a callback that looks at asked sees its own
        // request included.
        ++asked;
        answer(listed);
    }
    void set(bool present)
    {
        // Stored first, so present() agrees with the value the listener receives. The listener is
        // called even when the value is the same as before.
        m_present = present;
        if (m_changed)
            m_changed(present);
    }

    // What askListed answers, and how often it was asked.
    bool listed = true;
    int asked = 0;

private:
    // The tray starts out absent although listed starts out true; a test calls set(true) to make
    // it appear.
    bool m_present = false;
    Changed m_changed;
};

// Keeps every address it was asked to open.
class RecordingUrls final : public UrlOpener {
public:
    QList<QUrl> opened;
    bool open(const QUrl& url) override
    {
        opened << url;
        return true;
    }
};

// The sync folder's counts as a test sets them; what it was told is kept.
class FakeSyncedCounts final : public SyncedCounts {
public:
    std::optional<qint64> merit;
    RecordTally others;
    std::vector<Computer> seen;
    ErrorKind kind = ErrorKind::none;
    QString file;
    int knocks = 0;
    QStringList resets;

    std::optional<qint64> meritOf(const QString&) const override { return merit; }
    const RecordTally& elsewhere() const override { return others; }
    void knocked(const QString&, QDate, int) override
    {
        ++knocks;
        if (merit)
            ++*merit;
    }
    void reset(const QString& practiceId) override
    {
        resets << practiceId;
        if (merit)
            merit = 0;
    }
    // An undo's calls in order: "id@hour" for a knock out of its hour, "id+by" / "id-by" for the merit.
    QStringList undos;
    void tookBack(const QString& practiceId, QDate, int hour) override
    {
        undos << practiceId + '@' + QString::number(hour);
    }
    void changeMerit(const QString& practiceId, qint64 by) override
    {
        undos << practiceId + (by > 0 ? "+" : "") + QString::number(by);
        if (merit)
            *merit += by;
    }
    std::vector<Seen> folder;
    std::map<QString, QString> standsFor; // id → the older id that stands for it
    std::map<QString, RecordTally> othersBy;
    QStringList renames;
    QStringList removes;
    std::vector<Seen> practices() const override { return folder; }
    QString standing(const QString& id) const override
    {
        const auto it = standsFor.find(id);
        return it == standsFor.end() ? id : it->second;
    }
    RecordTally elsewhereOf(const QString& id) const override
    {
        const auto it = othersBy.find(standing(id));
        return it == othersBy.end() ? RecordTally{} : it->second;
    }
    void rename(const QString& id, const QString& name) override { renames << id + '=' + name; }
    void remove(const QString& id) override
    {
        removes << id;
        for (Seen& p : folder)
            p.deleted = p.deleted || p.id == id;
    }
    std::vector<Computer> computers() const override { return seen; }
    ErrorKind problem() const override { return kind; }
    QString problemFile() const override { return file; }
    void announce() { emit changed(); }
    void announceProblem() { emit problemChanged(); }
};

// Notifications the test reads back: the one showing under each key, and how many were asked;
// with serverThere false, none shows.
class FakeNotifier final : public DesktopNotifier {
public:
    struct Shown {
        QString summary;
        QString body;
        QList<Action> actions;
    };
    std::map<QString, Shown> showing;
    int asked = 0;
    bool serverThere = true;

    QFuture<bool> show(const QString& key, const QString& summary, const QString& body,
                       const QList<Action>& actions = {}) override
    {
        ++asked;
        if (serverThere)
            showing[key] = Shown{summary, body, actions};
        return QtFuture::makeReadyFuture(serverThere);
    }
    void invoke(const QString& key, const QString& action) { emit actionInvoked(key, action); }
    void dismiss(const QString& key)
    {
        showing.erase(key);
        emit closed(key);
    }
};

} // namespace klb::test
