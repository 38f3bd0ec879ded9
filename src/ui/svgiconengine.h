#pragma once

#include "svgimage.h"

#include <QIconEngine>
#include <QList>
#include <QSize>
#include <QString>

namespace klb {

// An icon drawn from its SVG at whatever size is asked for, when it is asked for: nothing of it is
// held between uses (a window icon is read once, when it is set).
class SvgIconEngine final : public QIconEngine {
public:
    SvgIconEngine(QString resourcePath, QList<QSize> sizes, SvgImage::Recolour recolour = {});

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    SvgImage image() const;

    QString m_path;
    QList<QSize> m_sizes;
    SvgImage::Recolour m_recolour;
};

} // namespace klb
