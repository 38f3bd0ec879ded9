#pragma once

#include "colorscheme.h"
#include "facecolours.h"

#include <QObject>

#include <optional>

namespace klb {

// The colour scheme every view draws from now, light or dark, from one seed. A view that keeps a
// colour follows changed(); each scheme is derived when first asked for, so the light face of the
// first frame costs nothing.
class CurrentScheme final : public QObject {
    Q_OBJECT

public:
    explicit CurrentScheme(QRgb seed, QObject* parent = nullptr);

    bool isDark() const { return m_dark; }
    const ColorScheme& scheme() const;
    FaceColours face() const;
    void setDark(bool dark);

signals:
    void changed();

private:
    QRgb m_seed;
    bool m_dark = false;
    mutable std::optional<ColorScheme> m_light;
    mutable std::optional<ColorScheme> m_darkScheme;
};

} // namespace klb
