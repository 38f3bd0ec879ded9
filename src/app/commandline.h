#pragma once

#include <QString>
#include <QStringList>

namespace klb {

// The app's own options, read before anything else is set up: --help and --version answer and
// exit as a command-line program does, and --action NAME asks for one of the desktop entry's
// actions. Everything else is left to Qt (-platform, -display, …).
class CommandLine final {
public:
    enum class Outcome { run, help, version, error };

    // args as main() has them, the program's name first.
    static CommandLine parse(const QStringList& args);

    Outcome outcome() const { return m_outcome; }
    // The action to perform, or empty.
    const QString& action() const { return m_action; }
    // Started by the login entry (--autostart), which may start it without a window.
    bool atLogin() const { return m_atLogin; }
    // What to print for help, version or an error, and where it goes.
    const QString& answer() const { return m_answer; }
    // Prints the answer (an error on standard error) and returns the exit status.
    int respond() const;

    static QString usage();

private:
    Outcome m_outcome = Outcome::run;
    QString m_action;
    bool m_atLogin = false;
    QString m_answer;
};

} // namespace klb
