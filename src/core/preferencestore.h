#pragma once

#include <QFuture>
#include <QJsonObject>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>

namespace klb {

// Why an operation on the store failed; its future carries it.
class PreferenceError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The per-user key-value store: every entry in memory, persisted whole to one
// JSON file. Changes apply in memory at once; the file is written off the UI
// thread, atomically, and writes that pile up while one is in flight are
// merged into one.
class PreferenceStore final : public QObject {
public:
    // Puts bytes at path for good; "" when done, else why not. Runs on the
    // writer thread.
    using Writer = std::function<QString(const QString& path, const QByteArray& bytes)>;

    explicit PreferenceStore(QString filePath, QObject* parent = nullptr, Writer writer = {});
    ~PreferenceStore() override;
    Q_DISABLE_COPY_MOVE(PreferenceStore)

    // Reads the file; an absent file is an empty store. Never writes.
    void load();

    QString filePath() const { return m_filePath; }
    std::optional<QJsonValue> value(const QString& key) const;

    // Complete once a persist holding the change has finished, also when
    // that persist failed (the change stays in memory).
    QFuture<void> setValue(const QString& key, const QJsonValue& value);
    QFuture<void> remove(const QString& key);

    // Waits until everything changed so far is on disk.
    void flush();

    // Whether the latest persist failed, and who hears when that changes.
    bool savingFails() const { return m_persistFailing; }
    void setSavingListener(std::function<void()> listener) { m_savingListener = std::move(listener); }

    // The one store of this process, opened on first use. Throws
    // PreferenceError when it cannot be opened; the next call tries again.
    static PreferenceStore& shared();
    // The shared store when it is open, without opening it.
    static PreferenceStore* sharedIfOpen();
    // Why the shared store could not be opened the last time; "" once open.
    static QString sharedOpenError();
    // Moves the file that the shared store could not open to a new name
    // beside it, synced, so that the next open starts empty. Returns the new
    // name; throws PreferenceError when it cannot, and then nothing changed.
    static QString setAsideUnreadable();
    static QString defaultFilePath();
    // Points the shared store at another file, written by writer, and drops
    // the open one (tests, and a new "run" in the same process).
    static void resetShared(const QString& filePath = QString(), Writer writer = {});
    // Writes bytes to path atomically and durably.
    static QString writeAtomically(const QString& path, const QByteArray& bytes);

private:
    struct Waiting {
        quint64 change;
        QPromise<void> promise;
    };

    QFuture<void> changed();
    QByteArray serialized() const;
    void startPersist();
    void persisted(quint64 persist, quint64 held, const QString& error);
    void settle(quint64 held, const QString& error);
    void reportPersist(const QString& error);

    QString m_filePath;
    Writer m_writer;
    QJsonObject m_entries;
    // Every change has a number; a persist holds all changes up to the
    // number it was started with, and a change's promise waits for one.
    quint64 m_lastChange = 0;
    quint64 m_lastPersisted = 0;
    quint64 m_persistInFlight = 0; // the persist's own number, 0 when none
    quint64 m_heldInFlight = 0;
    quint64 m_persists = 0;
    std::deque<Waiting> m_waiting;
    bool m_persistFailing = false;
    std::function<void()> m_savingListener;
    QThreadPool m_writerThread;
};

} // namespace klb
