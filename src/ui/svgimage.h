#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

class QPainter;

namespace klb {

// An SVG asset rendered once per size and device pixel ratio, so that drawing
// it each frame is only a blit.
class SvgImage final {
public:
    SvgImage() = default;
    // A valid tint paints the whole image in that one colour, so a dark icon
    // can stand on a dark background.
    explicit SvgImage(QString resourcePath, QColor tint = QColor());
    // Colours of the SVG's text ("#9E2C36") drawn as others: the icon in another scheme.
    using Recolour = QList<std::pair<QByteArray, QByteArray>>;
    void setRecolour(Recolour recolour) { m_recolour = std::move(recolour); }

    // Fits the image into the box, aspect ratio kept, centred.
    QPixmap pixmap(QSize box, qreal devicePixelRatio) const;
    // Draws it fitted into box (the painter's coordinates) on whole device pixels: rendered at the
    // device's size of the box and placed so that each rendered pixel is one pixel of the screen,
    // so it stays sharp at fractional scales such as 1.25 and 1.75, and after a change of screen.
    void paint(QPainter& painter, const QRectF& box) const;
    QString path() const { return m_path; }
    QColor tint() const { return m_tint; }
    bool isNull() const { return m_path.isEmpty(); }

private:
    QPixmap rendered(QSize pixels, qreal devicePixelRatio) const;

    QString m_path;
    QColor m_tint;
    Recolour m_recolour;
    mutable QPixmap m_cache;
};

} // namespace klb
