#pragma once

#include <QColor>

namespace klb {

// The screens' own colours.
class Palette final {
public:
    static QColor brand() { return QColor(0xFF842029); }
    static QColor meritText() { return QColor(0xFFFAEBD7); }
};

} // namespace klb
