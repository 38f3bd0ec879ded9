#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

namespace klb {

// An SVG asset rendered once per size and device pixel ratio, so that drawing
// it each frame is only a blit.
class SvgImage final {
public:
    SvgImage() = default;
    explicit SvgImage(QString resourcePath);

    // Fits the image into the box, aspect ratio kept, centred.
    QPixmap pixmap(QSize box, qreal devicePixelRatio) const;
    QString path() const { return m_path; }
    bool isNull() const { return m_path.isEmpty(); }

private:
    QString m_path;
    mutable QPixmap m_cache;
};

} // namespace klb
