#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace klb {

// An SVG asset rendered once per size and device pixel ratio, so that drawing
// it each frame is only a blit.
class SvgImage final {
public:
    SvgImage() = default;
    // A valid tint paints the whole image in that one colour, so a dark icon
    // can stand on a dark background.
    explicit SvgImage(QString resourcePath, QColor tint = QColor());

    // Fits the image into the box, aspect ratio kept, centred.
    QPixmap pixmap(QSize box, qreal devicePixelRatio) const;
    QString path() const { return m_path; }
    bool isNull() const { return m_path.isEmpty(); }

private:
    QString m_path;
    QColor m_tint;
    mutable QPixmap m_cache;
};

} // namespace klb
