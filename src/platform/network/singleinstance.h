#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

namespace klb {

// Keeps one running copy per data directory, so two copies never count over
// each other: a lock file in that directory where it can be made, and in any
// case a local server that a second copy finds. Neither stays held by a
// crashed owner.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QString dataDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the one that runs, also when the data
    // directory cannot be made (given all the same, it names the copy). Otherwise the running one
    // has been asked to come to the front, and this one should exit.
    bool claim();

signals:
    void activationRequested();

private:
    QString serverName() const;
    // Asks the running copy to come to the front; false, for this one to exit.
    bool showRunning();

    QString m_dataDir;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

} // namespace klb
