/*
 * Frames a page as a top bar with a scroll area filling the height below it, and registers
 * callbacks with the navigator that colour the parts. install() gives page a new layout, so page
 * must not have one yet; the caller fills the column it returns.
 */
#include "scrolledbody.h"

#include "facepalette.h"
#include "navigator.h"

#include <QGuiApplication>
#include <QScrollArea>
#include <QVBoxLayout>

namespace klb {

void ScrolledBody::paint(QWidget& body, const ColorScheme& scheme)
{
    FacePalette::paintControls(body, scheme);
}

QVBoxLayout* ScrolledBody::install(QWidget* page, QWidget* topBar, QWidget* body, Navigator& navigator)
{
    body->setAutoFillBackground(true);
    navigator.applyScheme(body, [body](const ColorScheme& scheme) { paint(*body, scheme); });
    navigator.applyFace(page, [page](const FaceColours& face) { FacePalette::apply(*page, face); });
    auto* column = qobject_cast<QVBoxLayout*>(body->layout());
    // A column the caller has already put on the body is reused, since a widget holds only one
    // layout.
    if (!column)
        column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(8);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The body's own widgets take the focus; the area is only the view.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(body);
    // Its scroll bar too; in the light scheme, the style's as ever.
    navigator.applyScheme(scroll, [scroll](const ColorScheme& scheme) {
        // Light needs its own branch: a dark palette set earlier would otherwise stay on the
        // scroll area.
        if (scheme.dark)
            paint(*scroll, scheme);
        else
            scroll->setPalette(QGuiApplication::palette());
    });
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar);
    layout->addWidget(scroll, 1);
    return column;
}

} // namespace klb
