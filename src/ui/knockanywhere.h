#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

namespace klb {

class AppActions;
class GlobalShortcut;
class KnockAnywhereStatus;
class Settings;

// A knock from anywhere: while desktop/knockAnywhere is on, the combination
// of desktop/knockAnywhereShortcut knocks whichever window has the focus.
// Follows both settings live; what the desktop refuses is said once a
// combination on the console, and in status for 设置, and the window's own keys
// go on working. A combination another program holds is asked for again
// until that program lets go: X11 says nothing when it does.
class KnockAnywhere final : public QObject {
    Q_OBJECT

public:
    static inline const QString defaultCombination = QStringLiteral("Ctrl+Alt+K");
    static constexpr std::chrono::milliseconds retryInterval{3000};

    KnockAnywhere(GlobalShortcut& shortcut, AppActions& actions, Settings& settings,
                  KnockAnywhereStatus* status = nullptr, QObject* parent = nullptr);
    ~KnockAnywhere() override;

    bool bound() const { return m_bound; }
    // Why the last binding failed; empty while none has.
    QString problem() const { return m_problem; }

private:
    void apply();
    void refused(const QString& why);
    void report();

    GlobalShortcut& m_shortcut;
    AppActions& m_actions;
    Settings& m_settings;
    KnockAnywhereStatus* m_status;
    QTimer m_retry;
    QString m_combination;
    bool m_bound = false;
    QString m_problem;
    QString m_said;
};

} // namespace klb
