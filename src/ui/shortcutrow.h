#pragma once

#include <QObject>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace klb {

class KnockAnywhereStatus;
class Navigator;
class Settings;
class ShortcutEdit;

// 设置's 组合键 of the knock from anywhere, under its check box: the combination typed or recorded
// after 录制, kept only when it has a modifier, and what the desktop made of it beside the field.
class ShortcutRow final : public QObject {
    Q_OBJECT

public:
    // Its widgets go into column; status, where given, says what became of the combination.
    ShortcutRow(Navigator& navigator, Settings& settings, const KnockAnywhereStatus* status, QVBoxLayout& column,
                QObject* parent);

    QLineEdit* edit() const;
    QPushButton* record() const { return m_record; }
    QLabel* status() const { return m_status; }

private:
    void edited();
    void refresh();

    Navigator& m_navigator;
    Settings& m_settings;
    const KnockAnywhereStatus* m_said;
    ShortcutEdit* m_edit;
    QPushButton* m_record;
    QLabel* m_status;
};

} // namespace klb
