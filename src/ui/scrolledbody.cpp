#include "scrolledbody.h"

#include "facepalette.h"
#include "navigator.h"

#include <QGuiApplication>
#include <QScrollArea>
#include <QVBoxLayout>

namespace klb {

void ScrolledBody::paint(QWidget& body, const ColorScheme& scheme)
{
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
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(QPalette::Disabled, role, QColor(scheme.outline));
        palette.setColor(QPalette::Disabled, QPalette::Base, QColor(scheme.background));
        palette.setColor(QPalette::Disabled, QPalette::Button, QColor(scheme.background));
    }
    body.setPalette(palette);
}

QVBoxLayout* ScrolledBody::install(QWidget* page, QWidget* topBar, QWidget* body, Navigator& navigator)
{
    body->setAutoFillBackground(true);
    navigator.applyScheme(body, [body](const ColorScheme& scheme) { paint(*body, scheme); });
    navigator.applyFace(page, [page](const FaceColours& face) { FacePalette::apply(*page, face); });
    auto* column = qobject_cast<QVBoxLayout*>(body->layout());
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
