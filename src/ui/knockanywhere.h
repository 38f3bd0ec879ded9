#pragma once

#include <QObject>
#include <QString>

namespace klb {

class AppActions;
class GlobalShortcut;
class Settings;

// A knock from anywhere: while desktop/knockAnywhere is on, the combination
// of desktop/knockAnywhereShortcut knocks whichever window has the focus.
// Follows both settings live; what the desktop refuses is said once a
// combination, and the window's own keys go on working.
class KnockAnywhere final : public QObject {
    Q_OBJECT

public:
    static inline const QString defaultCombination = QStringLiteral("Ctrl+Alt+K");

    KnockAnywhere(GlobalShortcut& shortcut, AppActions& actions, Settings& settings, QObject* parent = nullptr);
    ~KnockAnywhere() override;

    bool bound() const { return m_bound; }
    // Why the last binding failed; empty while none has.
    QString problem() const { return m_problem; }

private:
    void apply();
    void refused(const QString& why);

    GlobalShortcut& m_shortcut;
    AppActions& m_actions;
    Settings& m_settings;
    bool m_bound = false;
    QString m_problem;
    QString m_said;
};

} // namespace klb
