#pragma once

#include <QLockFile>
#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace klb {

// Keeps one running copy per data directory, so two copies never count over
// each other: a lock file in that directory where it can be made, and in any
// case a local socket that a second copy finds. Neither stays held by a
// crashed owner. Only connections of this same user are heard or trusted.
// Plain POSIX sockets: Qt Network would load a dozen libraries into every start for this alone.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QString dataDir, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process is the one that runs, also when the data
    // directory cannot be made (given all the same, it names the copy). Otherwise the running one
    // has been asked to come to the front, and this one should exit.
    bool claim();

    // The local socket's name for a data directory (in the abstract namespace).
    static QString serverName(const QString& dataDir);

signals:
    // Only ever for a connection from this user.
    void activationRequested();

private:
    enum class Listen { listening, taken, failed };

    QString serverName() const;
    Listen listen();
    void accept();
    // Asks the running copy to come to the front; false when none of this
    // user's answers.
    bool showRunning();

    QString m_dataDir;
    std::unique_ptr<QLockFile> m_lock;
    int m_listener = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace klb
