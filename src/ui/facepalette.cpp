/*
 * Carries scheme colours to widgets through their palettes. Window and WindowText hold a screen's
 * ground and ink; child widgets inherit them unless they set their own, and wash reads the ink
 * back from there. paintControls does the same for a body of standard controls.
 */
#include "facepalette.h"

#include <QGuiApplication>
#include <QWidget>

namespace klb {

void FacePalette::apply(QWidget& screen, const FaceColours& face)
{
    // Starts from the current palette so that the other roles keep their colours.
    QPalette palette = screen.palette();
    palette.setColor(QPalette::Window, QColor(face.face));
    palette.setColor(QPalette::WindowText, QColor(face.onFace));
    screen.setPalette(palette);
    screen.update();
}

void FacePalette::setInk(QWidget& widget, QRgb ink)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, QColor(ink));
    widget.setPalette(palette);
}

// The alpha runs from 0 to 255; the hue follows whatever ink the widget has now, so a wash needs
// no update of its own when the scheme changes.
QColor FacePalette::wash(const QWidget& widget, int alpha)
{
    QColor colour = widget.palette().color(QPalette::WindowText);
    colour.setAlpha(alpha);
    return colour;
}

void FacePalette::paintControls(QWidget& body, const ColorScheme& scheme)
{
    // Built from the application's palette, not the body's, so that going from dark to light
    // leaves none of the dark colours behind.
    QPalette palette = QGuiApplication::palette();
    const auto set = [&palette](QPalette::ColorRole role, QRgb colour) { palette.setColor(role, QColor(colour)); };
    set(QPalette::Window, scheme.background);
    set(QPalette::WindowText, scheme.onBackground);
    if (scheme.dark) {
        set(QPalette::Base, scheme.surfaceVariant);
        set(QPalette::AlternateBase, scheme.surfaceVariant);
        set(QPalette::Text, scheme.onSurface);
        set(QPalette::PlaceholderText, scheme.onSurfaceVariant);
        set(QPalette::Button, scheme.surfaceVariant);
        set(QPalette::ButtonText, scheme.onSurface);
        set(QPalette::Highlight, scheme.primary);
        set(QPalette::HighlightedText, scheme.onPrimary);
        set(QPalette::ToolTipBase, scheme.inverseSurface);
        set(QPalette::ToolTipText, scheme.inverseOnSurface);
        set(QPalette::Light, scheme.outline);
        set(QPalette::Midlight, scheme.outlineVariant);
        set(QPalette::Mid, scheme.outline);
        set(QPalette::Dark, scheme.background);
        set(QPalette::Shadow, scheme.shadow);
        // The disabled colours must come last: setting a role without naming a group writes it for
        // all groups, Disabled included.
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(QPalette::Disabled, role, QColor(scheme.outline));
        palette.setColor(QPalette::Disabled, QPalette::Base, QColor(scheme.background));
        palette.setColor(QPalette::Disabled, QPalette::Button, QColor(scheme.background));
    }
    body.setPalette(palette);
}

} // namespace klb
