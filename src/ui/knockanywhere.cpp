/*
 * Keeps one desktop-wide shortcut in step with two settings. Every change of them, and every tick
 * of the retry timer, runs apply(), which lets go of the old binding, tries anew and ends in
 * report(). report() alone passes the outcome to the status and decides whether the timer runs. A
 * refusal that arrives after a successful bind joins the same path through the callback.
 */
#include "knockanywhere.h"

#include "appactions.h"
#include "console.h"
#include "globalshortcut.h"
#include "knockanywherestatus.h"
#include "settings.h"

#include <QKeySequence>

namespace klb {

KnockAnywhere::KnockAnywhere(GlobalShortcut& shortcut, AppActions& actions, Settings& settings,
                             KnockAnywhereStatus* status, QObject* parent)
    : QObject(parent)
    , m_shortcut(shortcut)
    , m_actions(actions)
    , m_settings(settings)
    , m_status(status)
{
    m_retry.setInterval(retryInterval);
    connect(&m_retry, &QTimer::timeout, this, &KnockAnywhere::apply);
    connect(&settings, &Settings::knockAnywhereChanged, this, &KnockAnywhere::apply);
    connect(&settings, &Settings::knockAnywhereShortcutChanged, this, &KnockAnywhere::apply);
    // A portal answers after bind(): the user may say no, or the desktop end the session.
    m_shortcut.onRefused([this](const QString& why) {
        // While bind() is still running m_bound is false, so a refusal within it is left to
        // apply(), which handles the failed result itself.
        if (!m_bound)
            return;
        m_bound = false;
        refused(why);
        report();
    });
    apply();
}

KnockAnywhere::~KnockAnywhere()
{
    // The callback holds this, and the shortcut outlives it, so it is cleared before anything
    // else.
    m_shortcut.onRefused({});
    if (m_bound)
        m_shortcut.unbind();
}

void KnockAnywhere::apply()
{
    if (m_bound)
        m_shortcut.unbind();
    m_bound = false;
    m_problem.clear();
    m_combination.clear();
    if (!m_settings.knockAnywhere()) {
        report();
        return;
    }
    QKeySequence combination = QKeySequence::fromString(m_settings.knockAnywhereShortcut(), QKeySequence::PortableText);
    // "Ctrl+K, Ctrl+C" counts 2 and falls back to Ctrl+Alt+K. The count is tested first, so an
    // empty sequence is never indexed.
    if (combination.count() != 1 || combination[0].key() == Qt::Key_unknown) {
        m_settings.reportBad(Settings::knockAnywhereShortcutKey, QStringLiteral("is not one key combination"));
        combination = QKeySequence::fromString(defaultCombination, QKeySequence::PortableText);
    }
    m_combination = combination.toString(QKeySequence::PortableText);
    m_bound = m_shortcut.bind(combination, [this] { m_actions.knock(); });
    if (!m_bound)
        refused(m_shortcut.problem());
    report();
}

void KnockAnywhere::report()
{
    const GlobalShortcut::Refusal refusal = m_bound ? GlobalShortcut::Refusal::none : m_shortcut.refusal();
    // With the setting off the status says none, whatever the shortcut was last refused for.
    if (m_status)
        m_status->set(m_settings.knockAnywhere() ? refusal : GlobalShortcut::Refusal::none, m_combination);
    // Only a taken combination can come free by itself, so only that is retried; each try ends
    // here again and restarts or stops the timer.
    if (m_settings.knockAnywhere() && !m_bound && refusal == GlobalShortcut::Refusal::taken)
        m_retry.start();
    else
        m_retry.stop();
}

void KnockAnywhere::refused(const QString& why)
{
    m_problem = why;
    // Once for each thing refused, however often the settings change.
    if (m_problem != m_said) {
        // apply() clears m_problem but not m_said, so a retry every 3 seconds with the same answer
        // prints nothing more.
        m_said = m_problem;
        Console::line(QStringLiteral("knock anywhere: %1; the window's own keys still knock").arg(m_problem));
    }
}

} // namespace klb
