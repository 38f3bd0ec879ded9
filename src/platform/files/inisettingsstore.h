#pragma once

#include "mailbox.h"
#include "poolqueue.h"
#include "settingsstore.h"

#include <QMap>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>

namespace klb {

// The settings in koulingban.conf, an INI file beside the window's state
// (~/.config/koulingban/). Read once when made; from then on every value is
// in memory and a change is written off the UI thread, half a second after
// the first of a run of changes (a volume drag is one write, not fifty), and
// at the latest when the store goes. Only the keys changed are written, so
// what the user wrote by hand under any other stays as written. Qt writes the
// file whole to a temporary one renamed over it: a crash leaves the old
// settings or the new.
class IniSettingsStore final : public SettingsStore {
public:
    static constexpr std::chrono::milliseconds defaultPause{500};

    // The user's file.
    IniSettingsStore();
    // Another file, and another pause (tests).
    explicit IniSettingsStore(QString path, std::chrono::milliseconds pause = defaultPause);
    // Flushes.
    ~IniSettingsStore() override;
    Q_DISABLE_COPY_MOVE(IniSettingsStore)

    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

    // Every change on disk before it returns: at quit.
    void flush();

    QString filePath() const { return m_path; }
    // How often the file has been written so far.
    int writes() const { return m_writes.load(); }

private:
    void change(const QString& key, const QVariant& value);
    void startWrite();
    void written(bool ok, const QMap<QString, QVariant>& changes);

    const QString m_path;
    QMap<QString, QVariant> m_entries;
    // Not yet handed to the writer; an invalid value is a removal.
    QMap<QString, QVariant> m_pending;
    QTimer m_pause;
    std::atomic<int> m_writes{0};
    bool m_failing = false;
    // Whether a write worked, back on the UI thread.
    Mailbox m_results{nullptr};
    // Both go first, when every write they hold is done (flush()).
    QThreadPool m_writer;
    PoolQueue m_jobs{m_writer};
};

} // namespace klb
