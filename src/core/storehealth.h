#pragma once

namespace klb {

// How a durable store is doing, in the words both stores and the banner use.
enum class StoreHealth {
    ok,
    cannotRead,  // what was saved could not be read; it is left exactly as it is
    cannotWrite, // changes are counted in memory but cannot be kept just now
};

} // namespace klb
