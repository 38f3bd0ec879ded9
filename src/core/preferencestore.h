#pragma once

#include <QFuture>
#include <QJsonObject>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <optional>
#include <stdexcept>
#include <vector>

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
    explicit PreferenceStore(QString filePath, QObject* parent = nullptr);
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

    // The one store of this process, opened on first use. Throws
    // PreferenceError when it cannot be opened; the next call tries again.
    static PreferenceStore& shared();
    static QString defaultFilePath();
    // Points the shared store at another file and drops the open one (tests,
    // and a new "run" in the same process).
    static void resetShared(const QString& filePath = QString());

private:
    QFuture<void> changed();
    QByteArray serialized() const;
    void startPersist();
    void persisted(const QString& error);
    void reportPersist(const QString& error);

    QString m_filePath;
    QJsonObject m_entries;
    std::vector<QPromise<void>> m_notYetWritten;
    std::vector<QPromise<void>> m_beingWritten;
    bool m_writing = false;
    bool m_persistFailing = false;
    QThreadPool m_writer;
};

} // namespace klb
