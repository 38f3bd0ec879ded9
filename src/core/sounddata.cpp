#include "sounddata.h"

#include "storeop.h"

#include <QJsonValue>

namespace klb {

namespace {
// Built where it is used: a QString at namespace scope would be made at load time.
constexpr QLatin1StringView key("sound");
} // namespace

QFuture<bool> SoundData::load()
{
    return StoreOp::run<bool>("reading sound", [](PreferenceStore& store) {
        const auto value = store.value(key);
        if (!value)
            return true;
        if (!value->isBool())
            throw PreferenceError("\"sound\" does not hold a boolean");
        return value->toBool();
    });
}

QFuture<void> SoundData::set(bool value)
{
    return StoreOp::run<void>("saving sound", [value](PreferenceStore& store) { return store.setValue(key, value); });
}

} // namespace klb
