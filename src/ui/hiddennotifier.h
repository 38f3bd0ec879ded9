#pragma once

#include <QObject>

class QWidget;

namespace klb {

class DesktopNotifier;
class ProgressLine;
class Settings;

// With 隐藏时通知 on, a filled round and today's goal reach the desktop as notifications while the window
// cannot be seen (hidden in the tray, minimised, or given over to 小木板): one per event, each kind in
// place of its last one.
class HiddenNotifier final : public QObject {
    Q_OBJECT

public:
    static inline const QString roundKey = QStringLiteral("round");
    static inline const QString goalKey = QStringLiteral("goal");

    HiddenNotifier(QWidget& window, ProgressLine& line, Settings& settings, DesktopNotifier& notifier,
                   QObject* parent = nullptr);

private:
    bool windowUnseen() const;
    void tell(const QString& key, const QString& summary);

    QWidget& m_window;
    ProgressLine& m_line;
    Settings& m_settings;
    DesktopNotifier& m_notifier;
};

} // namespace klb
