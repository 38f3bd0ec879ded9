#pragma once

#include <QAbstractButton>
#include <QColor>

namespace klb {

class PracticeBook;

// The current practice's name above the merit line, shown only with two or more practices; a click,
// Space or Return opens the menu of the practices, and a choice there switches.
class PracticeSwitcher final : public QAbstractButton {
    Q_OBJECT

public:
    explicit PracticeSwitcher(PracticeBook& book, QWidget* parent = nullptr);

    // Opens the menu under the name.
    void openMenu();
    // Ctrl+1 … Ctrl+9 anywhere in screen switch to the practices in their order.
    void addKeysTo(QWidget& screen);

    QSize sizeHint() const override;
    // The face's ink, as the merit line's.
    void setInk(QColor ink);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    PracticeBook& m_book;
    QColor m_ink;
};

} // namespace klb
