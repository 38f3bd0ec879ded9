/*
 * Builds push buttons that recolour themselves: make() sets what stays fixed and registers a
 * callback with the navigator, and paint() writes the whole style sheet anew from the scheme that
 * callback receives.
 */
#include "tonalbutton.h"

#include "fonts.h"
#include "navigator.h"

#include <QColor>
#include <QPushButton>

namespace klb {

QPushButton* TonalButton::make(Navigator& navigator, const QString& text, const QString& name, QRgb ColorScheme::*ink)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Fonts::ui(14));
    // ink names a member, not a colour, so each scheme passed in supplies its own value for the
    // role.
    navigator.applyScheme(button, [button, ink](const ColorScheme& scheme) { paint(*button, scheme, scheme.*ink); });
    return button;
}

void TonalButton::paint(QPushButton& button, const ColorScheme& scheme, QRgb ink)
{
    const auto css = [](QRgb colour) { return QColor(colour).name(); };
    // The resting border is already 2 px in the background's colour, so focus recolours it without
    // moving the text; :focus follows :hover to win when both apply.
    button.setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 2px solid %1;"
                       " border-radius: 8px; padding: 6px 14px; outline: none; }"
                       " QPushButton:hover { background: %3; border-color: %3; }"
                       " QPushButton:focus { border-color: %4; }"
                       " QPushButton:disabled { background: transparent; border-color: %3; color: %5; }")
            .arg(css(scheme.secondaryContainer), css(ink), css(scheme.surfaceVariant), css(scheme.primary),
                 css(scheme.onSurfaceVariant)));
}

} // namespace klb
