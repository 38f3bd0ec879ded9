#pragma once

#include <QFuture>
#include <QtGlobal>

namespace klb {

// The merit count, kept under "credit" in the shared preference store.
// Operations apply in the order they are issued; a failed one prints why and
// its continuations do not run.
class CreditData final {
public:
    static QFuture<qint64> load();
    static QFuture<void> add();
    // Removes the entry ("delete" is a keyword).
    static QFuture<void> del();
    // Puts a count back as it was (a restored backup).
    static QFuture<void> set(qint64 credit);
};

} // namespace klb
