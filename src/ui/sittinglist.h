#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace klb {

class Settings;
class Sitting;
struct SittingSummary;

// The statistics screen's last sittings, newest first: start, length, knocks and practice, one
// line each. Shown while 显示本次 is on.
class SittingList final : public QWidget {
    Q_OBJECT

public:
    // A practice's name by its id; unset, every sitting is 功德's.
    using PracticeName = std::function<QString(const QString& id)>;

    SittingList(Sitting& sitting, Settings& settings, PracticeName names = {}, QWidget* parent = nullptr);

    static QString line(const SittingSummary& summary, const QString& practice);
    QLabel* lines() const { return m_lines; }

private:
    void refresh();

    Sitting& m_sitting;
    Settings& m_settings;
    PracticeName m_names;
    QLabel* m_lines;
};

} // namespace klb
