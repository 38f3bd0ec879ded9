#pragma once

#include "colorscheme.h"
#include "recordstats.h"

#include <QHash>
#include <QWidget>

class QLabel;

namespace klb {

// The record's figures in three rows of tiles: a caption above, the figure below.
class StatsFigures final : public QWidget {
    Q_OBJECT

public:
    explicit StatsFigures(const ColorScheme& scheme, QWidget* parent = nullptr);

    void setFigures(const RecordStats& stats, qint64 merit);
    void paint(const ColorScheme& scheme);
    // The figure under one of the captions ("今日", "累计", ...).
    QLabel* figure(const QString& caption) const { return m_figures.value(caption); }

private:
    QHash<QString, QLabel*> m_figures;
    QList<QWidget*> m_tiles;
};

} // namespace klb
