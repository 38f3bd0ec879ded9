#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <type_traits>

namespace klb {

// Hands a future's result to onResult on the event loop, unless the future
// failed or was cancelled, or owner is gone by then. The watcher is a child
// of owner and dies with it, so a late answer finds nobody to call; a
// context passed to QFuture::then must instead outlive the future.
class FutureWatch final {
public:
    template <typename T, typename F>
    static void then(QObject* owner, const QFuture<T>& future, F&& onResult)
    {
        auto* watcher = new QFutureWatcher<T>(owner);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                         [watcher, onResult = std::forward<F>(onResult)]() mutable {
                             watcher->deleteLater();
                             const QFuture<T> done = watcher->future();
                             // A failure, too, leaves the future cancelled.
                             if (done.isCanceled())
                                 return;
                             if constexpr (std::is_void_v<T>)
                                 onResult();
                             else
                                 onResult(done.result());
                         });
        watcher->setFuture(future);
    }
};

} // namespace klb
