#pragma once

#include <QLocalServer>
#include <QObject>

namespace klb {

// Keeps one running copy per data directory, so two copies never count over
// each other. The lock is an flock on a file there: the kernel drops it when
// its owner dies, however it dies.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QString dataDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the one that runs. Otherwise the running one
    // has been asked to come to the front, and this one should exit.
    bool claim();

signals:
    void activationRequested();

private:
    QString serverName() const;

    QString m_dataDir;
    int m_lockFd = -1;
    QLocalServer m_server;
};

} // namespace klb
