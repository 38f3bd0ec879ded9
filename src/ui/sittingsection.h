#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPlainTextEdit;
class QSpinBox;

namespace klb {

class Settings;

// 设置's 本次与自动叩击 section: the sitting's idle gap, 显示本次, 回向 and its text, 诵经, and auto-knock's
// pace, stop and memory. Every control shows what is set, whoever changed it.
class SittingSection final : public QWidget {
    Q_OBJECT

public:
    explicit SittingSection(Settings& settings, QWidget* parent = nullptr);

private:
    void refresh();
    QCheckBox* addCheck(const QString& text, const QString& objectName, void (Settings::*set)(const bool&));
    QComboBox* addChoice(const QString& text, const QString& objectName, const QStringList& choices,
                         void (Settings::*set)(const int&));

    Settings& m_settings;
    QSpinBox* m_gap;
    QCheckBox* m_show;
    QCheckBox* m_dedication;
    QPlainTextEdit* m_dedicationText;
    QComboBox* m_chant;
    QDoubleSpinBox* m_pace;
    QComboBox* m_stop;
    QCheckBox* m_remember;
};

} // namespace klb
