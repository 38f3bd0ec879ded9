#pragma once

#include "console.h"
#include "preferencestore.h"

#include <QFuture>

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
            if constexpr (std::is_void_v<T>)
                return body(PreferenceStore::shared());
            else
                return QtFuture::makeReadyFuture<T>(body(PreferenceStore::shared()));
        } catch (const PreferenceError& error) {
            Console::line(QStringLiteral("preference store: %1 failed: %2")
                              .arg(QLatin1String(what), QString::fromStdString(error.what())));
            return QtFuture::makeExceptionalFuture<T>(std::current_exception());
        }
    }
};

} // namespace klb
