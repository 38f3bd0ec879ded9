/*
 * Serves an icon from an SVG resource by building a new SvgImage for each request and letting it
 * draw at the size asked for. Mode and state are ignored, so a disabled icon looks like a normal
 * one.
 */
#include "svgiconengine.h"

#include "svgimage.h"

#include <QPainter>

namespace klb {

SvgIconEngine::SvgIconEngine(QString resourcePath, QList<QSize> sizes, SvgImage::Recolour recolour)
    : m_path(std::move(resourcePath))
    , m_sizes(std::move(sizes))
    , m_recolour(std::move(recolour))
{
}

SvgImage SvgIconEngine::image() const
{
    SvgImage image(m_path);
    image.setRecolour(m_recolour);
    return image;
}

void SvgIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State)
{
    image().paint(*painter, rect);
}

QPixmap SvgIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap SvgIconEngine::scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale)
{
    return image().pixmap(size, scale);
}

QList<QSize> SvgIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    // Only tells Qt which sizes to expect; drawing takes others too.
    return m_sizes;
}

QIconEngine* SvgIconEngine::clone() const
{
    return new SvgIconEngine(m_path, m_sizes, m_recolour);
}

QString SvgIconEngine::key() const
{
    return QStringLiteral("klb-svg");
}

} // namespace klb
