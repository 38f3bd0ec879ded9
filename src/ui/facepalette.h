#pragma once

#include "facecolours.h"

#include <QColor>

class QWidget;

namespace klb {

// A face screen's palette: its background (Window) and what stands on it (WindowText), which its top
// bar, back button, focus rings and texts without colours of their own take from it.
class FacePalette final {
public:
    static void apply(QWidget& screen, const FaceColours& face);
    // Ink set on one widget, for a text in its own colour.
    static void setInk(QWidget& widget, QRgb ink);
    // What stands on the face, as a wash over it (hover, press).
    static QColor wash(const QWidget& widget, int alpha);
};

} // namespace klb
