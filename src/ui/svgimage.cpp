#include "svgimage.h"

#include "console.h"

#include <QPainter>
#include <QSvgRenderer>

namespace klb {

SvgImage::SvgImage(QString resourcePath, QColor tint)
    : m_path(std::move(resourcePath))
    , m_tint(tint)
{
}

QPixmap SvgImage::pixmap(QSize box, qreal devicePixelRatio) const
{
    const QSize pixels = (QSizeF(box) * devicePixelRatio).toSize();
    if (!m_cache.isNull() && m_cache.size() == pixels && qFuzzyCompare(m_cache.devicePixelRatio(), devicePixelRatio))
        return m_cache;

    QSvgRenderer renderer(m_path);
    QPixmap pixmap(pixels);
    pixmap.fill(Qt::transparent);
    if (!renderer.isValid()) {
        Console::line(QStringLiteral("image: cannot load %1").arg(m_path));
    } else {
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        if (m_tint.isValid()) {
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(pixmap.rect(), m_tint);
        }
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    m_cache = pixmap;
    return m_cache;
}

} // namespace klb
