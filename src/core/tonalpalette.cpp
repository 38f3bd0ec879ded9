/*
 * Keeps a hue and chroma and has Hct compute each tone on request.
 */
#include "tonalpalette.h"

#include "hct.h"

namespace klb {

TonalPalette::TonalPalette(double hue, double chroma)
    : m_hue(hue)
    , m_chroma(chroma)
{
}

QRgb TonalPalette::tone(double tone) const
{
    return Hct::toRgb(m_hue, m_chroma, tone);
}

} // namespace klb
