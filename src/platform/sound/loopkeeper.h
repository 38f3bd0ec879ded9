#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace klb {

// Decodes the looping sounds into the cache on a thread of its own that runs only when nothing else
// wants the processor, so neither a knock nor a frame ever waits for it.
class LoopKeeper final {
public:
    // kept(name, path) is called on the keeper's thread for each sound that is kept.
    LoopKeeper(QString cacheDir, std::function<void(const QString&, const QString&)> kept,
               std::function<void(const QString&)> say);
    // Stops a decode on its way, and waits for it.
    ~LoopKeeper();
    LoopKeeper(const LoopKeeper&) = delete;
    LoopKeeper& operator=(const LoopKeeper&) = delete;

    // Each sound once; those asked for while a decode runs follow it.
    void keep(const QStringList& names);

private:
    void run();

    QString m_dir;
    std::function<void(const QString&, const QString&)> m_kept;
    std::function<void(const QString&)> m_say;
    QStringList m_asked;
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::mutex m_mutex;
    QStringList m_queue;    // under m_mutex
    bool m_running = false; // under m_mutex
};

} // namespace klb
