#include "scrolledbody.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace klb {

QVBoxLayout* ScrolledBody::install(QWidget* page, QWidget* topBar, QWidget* body, const ColorScheme& scheme)
{
    body->setAutoFillBackground(true);
    QPalette palette = body->palette();
    palette.setColor(QPalette::Window, QColor(scheme.background));
    palette.setColor(QPalette::WindowText, QColor(scheme.onBackground));
    body->setPalette(palette);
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
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar);
    layout->addWidget(scroll, 1);
    return column;
}

} // namespace klb
