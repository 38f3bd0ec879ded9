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
    // A body of the style's controls in the scheme's background: the light scheme keeps the style's own
    // colours for the controls, the dark one gives them the scheme's.
    static void paintControls(QWidget& body, const ColorScheme& scheme);
};

} // namespace klb
