#pragma once

#include <QFont>
#include <QStringList>

namespace klb {

// Fonts that always give Simplified Chinese glyphs: without an explicit SC
// face, Qt may fall back to the Japanese one under a C locale.
class Fonts final {
public:
    static QFont ui(int pixelSize, QFont::Weight weight = QFont::Normal);
    static QStringList families();
};

} // namespace klb
