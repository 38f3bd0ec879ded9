#pragma once

#include "console.h"
#include "preferenceslot.h"

#include <QFuture>

#include <exception>

namespace klb {

// Runs one operation on the process's store; a failure is printed and becomes
// the future's exception, so the caller's continuations do not run.
class StoreOp final {
public:
    template <typename T, typename F>
    static QFuture<T> run(PreferenceSlot& slot, const char* what, F&& body)
    {
        try {
            if constexpr (std::is_void_v<T>)
                return body(slot.store());
            else
                return QtFuture::makeReadyFuture<T>(body(slot.store()));
        } catch (const PreferenceError& error) {
            Console::line(QStringLiteral("preference store: %1 failed: %2")
                              .arg(QLatin1String(what), QString::fromStdString(error.what())));
            return QtFuture::makeExceptionalFuture<T>(std::current_exception());
        }
    }
};

} // namespace klb
