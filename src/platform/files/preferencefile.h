#pragma once

#include "poolqueue.h"
#include "preferenceslot.h"
#include "preferencestore.h"

#include <QJsonObject>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

namespace klb {

class Mailbox;

// The preference store in one JSON file: every entry in memory, persisted
// whole. Changes apply in memory at once; the file is written off the UI
// thread, durably, and writes that pile up while one is in flight are merged
// into one.
class PreferenceFile final : public PreferenceStore {
public:
    // Puts bytes at path for good; "" when done, else why not. Runs on the
    // writer thread.
    using Writer = std::function<QString(const QString& path, const QByteArray& bytes)>;

    // A file bigger than this is not one of ours: it is refused unread.
    static constexpr qint64 maxBytes = qint64(1) << 20;
    // How long a failed write waits before it is tried again with no change to bring it.
    static constexpr std::chrono::milliseconds retryAfter{1000};

    explicit PreferenceFile(QString filePath, QObject* parent = nullptr, Writer writer = {},
                            std::chrono::milliseconds retryDelay = retryAfter);
    ~PreferenceFile() override;
    Q_DISABLE_COPY_MOVE(PreferenceFile)

    // Reads the file; an absent file is an empty store. Never writes, never
    // waits on the file: anything but a regular file of at most maxBytes is
    // refused as unreadable.
    void load();

    QString filePath() const { return m_filePath; }
    std::optional<QJsonValue> value(const QString& key) const override;
    QFuture<void> setValue(const QString& key, const QJsonValue& value) override;
    QFuture<void> remove(const QString& key) override;
    void flush() override;
    bool savingFails() const override { return m_persistFailing; }
    void setSavingListener(std::function<void()> listener) override { m_savingListener = std::move(listener); }

    static QString defaultFilePath();
    // The file's own writer: its directory made where missing, then written durably.
    static QString write(const QString& path, const QByteArray& bytes);
    // The file at filePath (the default when empty), written by writer, as
    // the backend of a PreferenceSlot.
    static PreferenceSlot::Backend backend(const QString& filePath = QString(), const Writer& writer = {});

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
    void retry();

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
    // The last write failed: the entries in memory are newer than the file.
    bool m_unsaved = false;
    QTimer m_retry;
    std::function<void()> m_savingListener;
    QThreadPool m_writerThread;
    // What goes to the writer thread and what comes back, through locks ThreadSanitizer sees.
    PoolQueue m_writes{m_writerThread};
    Mailbox* m_replies;
};

} // namespace klb
