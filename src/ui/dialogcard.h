#pragma once

#include "colorscheme.h"

#include <QColor>
#include <QWidget>

namespace klb {

// DialogOverlay's card: a rounded surface, tinted with a little of the primary colour as elevated
// surfaces are, that keeps clicks from reaching the scrim.
class DialogCard final : public QWidget {
public:
    DialogCard(const ColorScheme& scheme, QWidget* parent);

    void setScheme(const ColorScheme& scheme);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor m_colour;
};

} // namespace klb
