#include "sounddata.h"

#include "storeop.h"

#include <QJsonValue>

namespace klb {

namespace {
// Built where it is used: a QString at namespace scope would be made at load time.
constexpr QLatin1StringView key("sound");
} // namespace

QFuture<bool> SoundData::load(PreferenceSlot& slot)
{
    return StoreOp::run<bool>(slot, "reading sound", [](PreferenceStore& store) {
        const auto value = store.value(key);
        if (!value)
            return true;
        if (!value->isBool())
            throw PreferenceError("\"sound\" does not hold a boolean");
        return value->toBool();
    });
}

QFuture<void> SoundData::set(PreferenceSlot& slot, bool value)
{
    return StoreOp::run<void>(slot, "saving sound",
                              [value](PreferenceStore& store) { return store.setValue(key, value); });
}

} // namespace klb
