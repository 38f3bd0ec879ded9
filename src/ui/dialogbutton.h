#pragma once

#include <QColor>
#include <QPushButton>

namespace klb {

// A DialogOverlay's button: text in the primary colour, no frame, a tint under the pointer; its
// focus ring shows only once the keyboard has moved focus.
class DialogButton final : public QPushButton {
public:
    DialogButton(const QString& text, QWidget* parent);

    // Drawn in this primary colour (the appearance changed while it was open).
    void setPrimary(QColor primary);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_ring;
};

} // namespace klb
