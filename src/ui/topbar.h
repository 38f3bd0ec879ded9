#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace klb {

// A screen's title bar in the brand colour: an optional leading control, the
// title in white, optional trailing controls and an optional strip below.
class TopBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int toolbarHeight = 56;

    explicit TopBar(const QString& title, QWidget* parent = nullptr);

    void setLeading(QWidget* widget);
    void addTrailing(QWidget* widget);
    void setBottom(QWidget* widget, int height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_row;
    QLabel* m_title;
};

} // namespace klb
