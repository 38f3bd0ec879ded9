#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace klb {

// Decodes the chant into the cache on a thread of its own that runs only when nothing else wants the
// processor, so neither a knock nor a frame ever waits for it.
class LoopKeeper final {
public:
    // Keeps one sound and returns its file, or empty with why; ends early once cancel is set.
    using Keep = std::function<QString(const QString& name, const QByteArray& mp3, const std::atomic<bool>& cancel,
                                       QString* why)>;

    // kept(name, path) is called on the keeper's thread for each sound that is kept. keep is PcmCache's
    // in cacheDir unless given.
    LoopKeeper(QString cacheDir, std::function<void(const QString&, const QString&)> kept,
               std::function<void(const QString&)> say, Keep keep = {});
    // Stops a decode on its way and waits for it, a while: a thread held up in a file is left to end
    // by itself, and hands nothing over afterwards.
    ~LoopKeeper();
    LoopKeeper(const LoopKeeper&) = delete;
    LoopKeeper& operator=(const LoopKeeper&) = delete;

    // Each sound once; those asked for while a decode runs follow it.
    void keep(const QStringList& names);

private:
    struct Work;
    static void run(const std::shared_ptr<Work>& work);

    QString m_dir;
    QStringList m_asked;
    std::shared_ptr<Work> m_work; // shared with the thread, which may outlive the keeper
    std::thread m_thread;
};

} // namespace klb
