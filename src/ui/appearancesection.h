#pragma once

#include <QWidget>

class QComboBox;

namespace klb {

class Settings;
class SettingChoice;

// 设置 → 显示 → 外观: 浅色, 深色 or 跟随系统, kept in Settings and applied at once.
class AppearanceSection final : public QWidget {
    Q_OBJECT

public:
    explicit AppearanceSection(Settings& settings, QWidget* parent = nullptr);

    QComboBox* choice() const;

private:
    SettingChoice* m_row = nullptr;
};

} // namespace klb
