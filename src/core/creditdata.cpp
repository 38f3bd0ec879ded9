#include "creditdata.h"

#include "storeop.h"

#include <QJsonValue>

#include <algorithm>
#include <limits>

namespace klb {

namespace {

constexpr QLatin1StringView key("credit");

qint64 storedCredit(const PreferenceStore& store)
{
    const auto value = store.value(key);
    if (!value)
        return 0;
    // toInteger() falls back to its default for anything but a whole number.
    const qint64 a = value->toInteger(0);
    const qint64 b = value->toInteger(1);
    if (a != b)
        throw PreferenceError("\"credit\" does not hold an integer");
    // No knock takes merit away: a count below zero was not written by this app.
    if (a < 0)
        throw PreferenceError("\"credit\" holds a negative count");
    return a;
}

} // namespace

QFuture<qint64> CreditData::load(PreferenceSlot& slot)
{
    return StoreOp::run<qint64>(slot, "reading credit", [](PreferenceStore& store) { return storedCredit(store); });
}

QFuture<void> CreditData::add(PreferenceSlot& slot)
{
    return StoreOp::run<void>(slot, "adding to credit", [](PreferenceStore& store) {
        // The largest count stays the largest rather than wrapping to a negative one.
        const qint64 credit = storedCredit(store);
        return store.setValue(key, QJsonValue(credit == std::numeric_limits<qint64>::max() ? credit : credit + 1));
    });
}

QFuture<void> CreditData::del(PreferenceSlot& slot)
{
    return StoreOp::run<void>(slot, "resetting credit", [](PreferenceStore& store) { return store.remove(key); });
}

QFuture<void> CreditData::change(PreferenceSlot& slot, qint64 by)
{
    return StoreOp::run<void>(slot, "changing credit", [by](PreferenceStore& store) {
        const qint64 credit = storedCredit(store);
        const qint64 most = std::numeric_limits<qint64>::max();
        const qint64 changed = by >= 0 ? (credit > most - by ? most : credit + by) : std::max<qint64>(0, credit + by);
        return store.setValue(key, QJsonValue(changed));
    });
}

QFuture<void> CreditData::set(PreferenceSlot& slot, qint64 credit)
{
    return StoreOp::run<void>(slot, "restoring credit",
                              [credit](PreferenceStore& store) { return store.setValue(key, QJsonValue(credit)); });
}

} // namespace klb
