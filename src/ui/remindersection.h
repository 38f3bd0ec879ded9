#pragma once

#include <QList>
#include <QWidget>

class QCheckBox;
class QTimeEdit;

namespace klb {

class Settings;

// 设置 → 提醒: 每日提醒, its time and its days of the week; the time and days greyed while it is off, and
// the last day left ticked (a reminder on no day is none: 每日提醒 off says that).
class ReminderSection final : public QWidget {
    Q_OBJECT

public:
    explicit ReminderSection(Settings& settings, QWidget* parent = nullptr);

private:
    void refresh();
    void dayToggled(int day, bool on);

    Settings& m_settings;
    QCheckBox* m_on;
    QTimeEdit* m_time;
    QList<QCheckBox*> m_days;
};

} // namespace klb
