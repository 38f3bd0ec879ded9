#pragma once

#include <QAbstractButton>

namespace klb {

// The white back arrow at the left of a screen's top bar.
class BackButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit BackButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace klb
