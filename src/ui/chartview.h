#pragma once

#include "colorscheme.h"

#include <QWidget>

#include <vector>

namespace klb {

// A picture of the record made of cells, one per day or hour. One cell is
// current: the mouse hovers it or the arrow keys walk to it, and its figure
// is shown in words. Screen readers get the whole picture as a description.
class ChartView : public QWidget {
    Q_OBJECT

public:
    struct Cell {
        QString label; // "2026-12-16" or "14 时"
        qint64 knocks = 0;
    };

    ChartView(const ColorScheme& scheme, const QString& name, QWidget* parent = nullptr);

    // summary: what the picture shows, in words; newest: the cell of now (the last when -1),
    // current until the user walks away from it.
    void setCells(std::vector<Cell> cells, const QString& summary, int newest = -1);
    const std::vector<Cell>& cells() const { return m_cells; }
    int current() const { return m_current; }
    void setCurrent(int index);
    // "label: N 次"
    QString currentText() const;
    qint64 maximum() const;

signals:
    void currentChanged(const QString& text);

protected:
    virtual QRectF cellRect(int index) const = 0;
    // How far an arrow key moves the current cell.
    virtual int step(int key) const = 0;
    virtual void paintCells(QPainter& painter) = 0;

    const ColorScheme& scheme() const { return m_scheme; }
    static QColor mix(QRgb from, QRgb to, double t);

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int cellAt(QPointF point) const;
    void describe();

    const ColorScheme& m_scheme;
    std::vector<Cell> m_cells;
    QString m_summary;
    int m_current = -1;
    int m_newest = -1;
};

} // namespace klb
