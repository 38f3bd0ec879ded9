#pragma once

#include <QFuture>

namespace klb {

// The sound switch, kept under "sound" in the shared preference store; on
// when absent.
class SoundData final {
public:
    static QFuture<bool> load();
    static QFuture<void> set(bool value);
};

} // namespace klb
