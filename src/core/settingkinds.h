#pragma once

#include <QRect>
#include <QString>

#include <optional>

namespace klb {

// The kinds of value a setting holds: what its default is, and what a
// value read back from the file must be to count.

// A whole number in decimal, least–most.
struct IntSetting {
    using Value = int;
    int fallback;
    int least;
    int most;
};

// true or false, in any case.
struct BoolSetting {
    using Value = bool;
    bool fallback;
};

// Any text; an empty one reads as the default. Checked further by whoever parses it.
struct TextSetting {
    using Value = QString;
    const char* fallback;
};

// A rectangle, none by default.
struct RectSetting {
    using Value = std::optional<QRect>;
};

} // namespace klb
