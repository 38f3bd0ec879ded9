#pragma once

#include "svgimage.h"

#include <QAbstractButton>

namespace klb {

// A small white box with a rounded border around a 15 × 15 icon.
class IconButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit IconButton(const QString& iconPath, QWidget* parent = nullptr);

    void setIconPath(const QString& iconPath);
    QString iconPath() const { return m_icon.path(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SvgImage m_icon;
    bool m_hovered = false;
};

} // namespace klb
