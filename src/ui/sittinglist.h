#pragma once

#include <QWidget>

class QLabel;

namespace klb {

class PracticeBook;
class Settings;
class Sitting;
struct SittingSummary;

// The statistics screen's last sittings, newest first: start, length, knocks and practice, one
// line each, under the heading 最近几次. Shown while 显示本次 is on.
class SittingList final : public QWidget {
    Q_OBJECT

public:
    // Each sitting's practice is named from book, and one the book no longer has is left out; without
    // a book, every sitting is 功德's.
    SittingList(Sitting& sitting, Settings& settings, const PracticeBook* book = nullptr, QWidget* parent = nullptr);

    static QString line(const SittingSummary& summary, const QString& practice);
    QLabel* lines() const { return m_lines; }

private:
    void refresh();

    Sitting& m_sitting;
    Settings& m_settings;
    const PracticeBook* m_book;
    QLabel* m_lines;
};

} // namespace klb
