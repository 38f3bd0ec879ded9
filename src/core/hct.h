#pragma once

#include <QRgb>

namespace klb {

// Hue and chroma of CAM16 paired with CIELAB L* as tone: chroma changes leave the tone's contrast intact.
class Hct final {
public:
    static Hct fromRgb(QRgb rgb);

    // The opaque sRGB colour of this hue and tone whose chroma is nearest the one asked for.
    static QRgb toRgb(double hue, double chroma, double tone);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }

private:
    Hct(double hue, double chroma, double tone);

    double m_hue;
    double m_chroma;
    double m_tone;
};

} // namespace klb
