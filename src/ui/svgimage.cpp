/*
 * Renders an SVG to a pixmap and keeps the last result. pixmap() and paint() work out a size in
 * device pixels, and rendered() recolours, draws and tints. With one cache entry, two sizes asked
 * for in turn are rendered each time.
 */
#include "svgimage.h"

#include "console.h"

#include <QFile>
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
    // A box of 24 by 24 at a ratio of 1.5 becomes 36 by 36 pixels.
    return rendered((QSizeF(box) * devicePixelRatio).toSize(), devicePixelRatio);
}

void SvgImage::paint(QPainter& painter, const QRectF& box) const
{
    const QTransform toDevice = painter.deviceTransform();
    const qreal ratio = painter.device()->devicePixelRatioF();
    if (toDevice.type() > QTransform::TxScale) { // turned or sheared: nothing lines up anyway
        painter.drawPixmap(box, pixmap(box.size().toSize(), ratio), QRectF());
        return;
    }
    const QRectF device = toDevice.mapRect(box);
    // The size is rounded apart from the position, so moving the box leaves it unchanged and the
    // cache still fits.
    const QRect pixels(QPoint(qRound(device.left()), qRound(device.top())),
                       QSize(qRound(device.width()), qRound(device.height())));
    const QPixmap image = rendered(pixels.size(), ratio);
    painter.save();
    // In device pixels, so that the copy is one to one.
    painter.setWorldTransform(QTransform(toDevice.inverted()), true);
    painter.drawPixmap(QRectF(pixels), image, QRectF(image.rect()));
    painter.restore();
}

QPixmap SvgImage::rendered(QSize pixels, qreal devicePixelRatio) const
{
    if (!m_cache.isNull() && m_cache.size() == pixels && qFuzzyCompare(m_cache.devicePixelRatio(), devicePixelRatio))
        return m_cache;

    QSvgRenderer renderer;
    if (m_recolour.isEmpty()) {
        renderer.load(m_path);
    } else {
        QFile file(m_path);
        QByteArray svg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // Pairs run in order over the whole text, so a later pair also changes what an earlier one
        // put in.
        for (const auto& [from, to] : m_recolour)
            svg.replace(from, to);
        renderer.load(svg);
    }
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
            // SourceIn keeps the drawing's alpha and replaces its colour.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(pixmap.rect(), m_tint);
        }
    }
    // Set after painting; set before, the painter would count in logical units and the pixel
    // rectangle would be too large.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    m_cache = pixmap;
    return m_cache;
}

} // namespace klb
