/*
 * Builds a push button whose look for each state comes from one style sheet filled with the
 * scheme's colours. They are copied into the sheet as text, so a later scheme change does not
 * reach a button already made.
 */
#include "tonalbutton.h"

#include "fonts.h"

#include <QColor>
#include <QPushButton>

namespace klb {

QPushButton* TonalButton::make(const ColorScheme& scheme, const QString& text, const QString& name, QRgb ink)
{
    const auto css = [](QRgb colour) { return QColor(colour).name(); };
    // Made without a parent: the caller must place or own it.
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Fonts::ui(14));
    // The focus rule follows the hover rule, so a focused button keeps its ring under the pointer.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 2px solid %1;"
                       " border-radius: 8px; padding: 6px 14px; outline: none; }"
                       " QPushButton:hover { background: %3; border-color: %3; }"
                       " QPushButton:focus { border-color: %4; }"
                       " QPushButton:disabled { background: transparent; border-color: %3; color: %5; }")
            .arg(css(scheme.secondaryContainer), css(ink), css(scheme.surfaceVariant), css(scheme.primary),
                 css(scheme.onSurfaceVariant)));
    return button;
}

} // namespace klb
