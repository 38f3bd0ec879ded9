#pragma once

#include <QComboBox>

namespace klb {

class PracticeBook;

// Which practice the statistics are of: 全部 (all of them summed) or one by name. Shown only with two
// or more practices; with one, the choice is 全部, which is then that one.
class PracticeChoice final : public QComboBox {
    Q_OBJECT

public:
    explicit PracticeChoice(const PracticeBook& book, QWidget* parent = nullptr);

    // Empty for 全部.
    QString chosenId() const;
    void choose(const QString& id);

signals:
    void chosen(const QString& id);

private:
    void follow();

    const PracticeBook& m_book;
};

} // namespace klb
