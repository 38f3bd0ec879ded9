#pragma once

#include "facecolours.h"
#include "svgimage.h"

#include <QAbstractButton>

namespace klb {

// A small box with a rounded border around a 15 × 15 icon, in the face's colours (white on the light one).
class IconButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit IconButton(const QString& iconPath, QWidget* parent = nullptr);

    void setIconPath(const QString& iconPath);
    QString iconPath() const { return m_icon.path(); }

    // A switch: checkable, and its tooltip says what a press will do in each state. It looks
    // the same either way unless it is told to show its state: the sound switch shows it by its
    // icon, auto-knock by its notices.
    void setSwitch(const QString& whenOff, const QString& whenOn);
    // Drawn filled while checked.
    void setShowsState(bool shows);

    void setFace(const FaceColours& face);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void switched(bool on);
    QColor tint() const;

    SvgImage m_icon;
    FaceColours m_face = FaceColours::light();
    QString m_tipOff;
    QString m_tipOn;
    bool m_hovered = false;
    bool m_showsState = false;
};

} // namespace klb
