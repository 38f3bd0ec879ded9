#pragma once

#include <QWidget>

class QCheckBox;

namespace klb {

class Settings;

// Under 登录时启动 in 设置: 启动时隐藏到托盘 and 隐藏时通知, each following its setting, here or elsewhere.
class NotifySection final : public QWidget {
    Q_OBJECT

public:
    explicit NotifySection(Settings& settings, QWidget* parent = nullptr);

private:
    void refresh();

    Settings& m_settings;
    QCheckBox* m_startHidden;
    QCheckBox* m_notifyWhenHidden;
};

} // namespace klb
