#include "facepalette.h"

#include <QWidget>

namespace klb {

void FacePalette::apply(QWidget& screen, const FaceColours& face)
{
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

QColor FacePalette::wash(const QWidget& widget, int alpha)
{
    QColor colour = widget.palette().color(QPalette::WindowText);
    colour.setAlpha(alpha);
    return colour;
}

} // namespace klb
