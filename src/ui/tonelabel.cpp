/*
 * Builds word-wrapped labels whose text colour is set through the palette by a callback registered
 * with the navigator.
 */
#include "tonelabel.h"

#include "fonts.h"
#include "navigator.h"

#include <QColor>
#include <QLabel>

namespace klb {

QLabel* ToneLabel::make(Navigator& navigator, const QString& text, int size, QRgb ColorScheme::*colour,
                        const QString& name)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Fonts::ui(size));
    navigator.applyScheme(label, [label, colour](const ColorScheme& scheme) {
        // Starting from the label's present palette changes the text role alone and leaves its
        // other colours as they were.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(scheme.*colour));
        label->setPalette(palette);
    });
    return label;
}

} // namespace klb
