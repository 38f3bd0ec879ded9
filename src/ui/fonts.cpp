/*
 * Builds every font from one ordered list of families, of which Qt takes the first it finds, with
 * the generic sans-serif last.
 */
#include "fonts.h"

namespace klb {

QStringList Fonts::families()
{
    return {QStringLiteral("Noto Sans CJK SC"),    QStringLiteral("Noto Sans SC"),
            QStringLiteral("Source Han Sans SC"),  QStringLiteral("WenQuanYi Micro Hei"),
            QStringLiteral("Droid Sans Fallback"), QStringLiteral("sans-serif")};
}

QFont Fonts::ui(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies(families());
    // Pixels rather than points, so the size does not follow the screen's DPI.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace klb
