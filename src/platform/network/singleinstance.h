#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

namespace klb {

// Keeps one running copy per data directory, so two copies never count over
// each other: a lock file in that directory where it can be made, and in any
// case a local server that a second copy finds. Neither stays held by a
// crashed owner. Only connections of this same user are heard or trusted.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QString dataDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the one that runs, also when the data
    // directory cannot be made (given all the same, it names the copy). Otherwise the running one
    // has been asked to come to the front, and this one should exit.
    bool claim();

    // The local server's name for a data directory (in the abstract namespace).
    static QString serverName(const QString& dataDir);

signals:
    // Only ever for a connection from this user.
    void activationRequested();

private:
    QString serverName() const;
    // Asks the running copy to come to the front; false when none of this
    // user's answers.
    bool showRunning();

    QString m_dataDir;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

} // namespace klb
