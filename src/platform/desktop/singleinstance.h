#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace klb {

// Keeps one running copy per data directory, so two copies never count over each other. A lock
// (flock, which the kernel drops when its holder ends, however it ends) decides: on instance.lock in
// the data directory, or where that cannot be made on one in this user's runtime directory. A local
// socket there (0700: no other user reaches it) is how a second start asks the running copy to come
// to the front; only a copy that answers on it is said to be running.
// Plain POSIX sockets: Qt Network would load a dozen libraries into every start for this alone.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QString dataDir, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process is the one that runs, also when no lock can be had anywhere (then
    // the socket alone decides). False when a copy holds the lock: it has been asked to come to the
    // front if it answered, and this one should exit.
    bool claim();

    // The local socket's path for a data directory, in a directory of this user's alone under
    // $XDG_RUNTIME_DIR (or the temporary directory); "" when there is none.
    static QString socketPath(const QString& dataDir);

    // How many connections one wake-up of the UI thread takes at most: a flood of them waits its
    // turn behind the window's own events.
    static constexpr int acceptsPerWake = 8;

signals:
    // Only ever for a connection from this user; at most once per wake-up.
    void activationRequested();

private:
    enum class Lock { held, busy, failed };
    enum class Listen { listening, taken, failed };

    // Takes the lock on path; why says what stood in the way when it is not held.
    Lock lock(const QString& path, QString* why);
    Listen listen();
    void accept();
    // Asks the running copy to come to the front; true when it answered.
    bool showRunning() const;

    QString m_dataDir;
    QString m_socketPath;
    QString m_lockPath;
    int m_lock = -1;
    int m_listener = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace klb
