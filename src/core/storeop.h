#pragma once

#include "console.h"
#include "preferencestore.h"

#include <QFuture>
#include <QPromise>

#include <exception>

namespace klb {

// Runs one operation on the shared store; a failure is printed and becomes
// the future's exception, so the caller's continuations do not run.
class StoreOp final {
public:
    template <typename T, typename F>
    static QFuture<T> run(const char* what, F&& body)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                return body(PreferenceStore::shared());
            } else {
                QPromise<T> promise;
                promise.start();
                promise.addResult(body(PreferenceStore::shared()));
                promise.finish();
                return promise.future();
            }
        } catch (const PreferenceError& error) {
            Console::line(QStringLiteral("preference store: %1 failed: %2")
                              .arg(QLatin1String(what), QString::fromStdString(error.what())));
            QPromise<T> promise;
            promise.start();
            promise.setException(std::current_exception());
            promise.finish();
            return promise.future();
        }
    }
};

} // namespace klb
