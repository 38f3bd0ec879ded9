#pragma once

#include <QFuture>
#include <QtGlobal>

namespace klb {

class PreferenceSlot;

// The merit count, kept under "credit" in the process's preference store.
// Operations apply in the order they are issued; a failed one prints why and
// its continuations do not run.
class CreditData final {
public:
    static QFuture<qint64> load(PreferenceSlot& slot);
    static QFuture<void> add(PreferenceSlot& slot);
    // Removes the entry ("delete" is a keyword).
    static QFuture<void> del(PreferenceSlot& slot);
    // Adds by to the count, kept between 0 and the largest count (an undo).
    static QFuture<void> change(PreferenceSlot& slot, qint64 by);
    // Puts a count back as it was (a restored backup).
    static QFuture<void> set(PreferenceSlot& slot, qint64 credit);
};

} // namespace klb
