#pragma once

namespace klb {

// What the woodblock's bob does at the next build of the knock screen.
enum class KnockInstruction { hold, restart };

} // namespace klb
