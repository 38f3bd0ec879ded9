#pragma once

#include <QWidget>

class QComboBox;

namespace klb {

class Settings;
class SettingChoice;

// 设置's 语言: 简体中文, 繁體中文 or 跟随系统, bound to display/language; a change is applied at
// once.
class LanguageSection final : public QWidget {
    Q_OBJECT

public:
    explicit LanguageSection(Settings& settings, QWidget* parent = nullptr);

    QComboBox* choice() const;

private:
    SettingChoice* m_row = nullptr;
};

} // namespace klb
