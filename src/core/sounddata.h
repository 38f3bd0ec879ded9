#pragma once

#include <QFuture>

namespace klb {

class PreferenceSlot;

// The sound switch, kept under "sound" in the process's preference store; on
// when absent.
class SoundData final {
public:
    static QFuture<bool> load(PreferenceSlot& slot);
    static QFuture<void> set(PreferenceSlot& slot, bool value);
};

} // namespace klb
