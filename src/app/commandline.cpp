/*
 * Reads the arguments from left to right into an outcome, an action name and the text to print,
 * which respond() then writes out. Help, version and a bad action each end the reading at once, so
 * the first of them decides. The list of action names serves both the usage text and the check.
 */
#include "commandline.h"

#include "applicationservice.h"
#include "buildconfig.h"

#include <cstdio>

namespace klb {

namespace {

CommandLine::Outcome failWith(QString* answer, const QString& why)
{
    *answer = QStringLiteral("koulingban: %1\nTry 'koulingban --help'.\n").arg(why);
    return CommandLine::Outcome::error;
}

} // namespace

QString CommandLine::usage()
{
    return QStringLiteral("Usage: koulingban [--action ACTION] [Qt options]\n"
                          "Knock the temple woodblock and count your merit (叩灵板).\n"
                          "\n"
                          "  -h, --help         show this help and exit\n"
                          "  -v, --version      show the version and exit\n"
                          "  --action ACTION    perform ACTION in the running copy, or start one and\n"
                          "                     perform it there: %1\n"
                          "  --autostart        started at login: with 启动时隐藏到托盘 set, no window\n"
                          "\n"
                          "Qt's own options (-platform NAME, -display NAME, ...) are passed on to Qt.\n")
        .arg(ApplicationService::actionNames().join(QStringLiteral(", ")));
}

CommandLine CommandLine::parse(const QStringList& args)
{
    CommandLine line;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // Whatever follows a bare -- is not read here, even --help.
        if (arg == QLatin1String("--")) {
            break;
        } else if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            line.m_outcome = Outcome::help;
            line.m_answer = usage();
            return line;
        } else if (arg == QLatin1String("-v") || arg == QLatin1String("--version")) {
            line.m_outcome = Outcome::version;
            line.m_answer = QStringLiteral("koulingban %1\n").arg(QString::fromUtf8(buildconfig::version));
            return line;
        } else if (arg == QLatin1String("--autostart")) {
            line.m_atLogin = true;
        } else if (arg == QLatin1String("--action") || arg.startsWith(QLatin1String("--action="))) {
            // Both spellings end in the same check. "--action=" gives an empty name, which is
            // looked up like any other, and "--action --help" takes --help as the name, since ++i
            // uses up the next argument.
            QString name;
            if (arg.contains(QLatin1Char('=')))
                name = arg.mid(arg.indexOf(QLatin1Char('=')) + 1);
            else if (i + 1 < args.size())
                name = args.at(++i);
            else {
                line.m_outcome = failWith(&line.m_answer, QStringLiteral("--action needs the name of an action"));
                return line;
            }
            if (!ApplicationService::actionNames().contains(name)) {
                // The name is cut to 64 characters, so a huge argument cannot flood the message.
                line.m_outcome =
                    failWith(&line.m_answer,
                             QStringLiteral("no action named '%1' (the actions are %2)")
                                 .arg(name.left(64), ApplicationService::actionNames().join(QStringLiteral(", "))));
                return line;
            }
            // A later --action replaces an earlier one.
            line.m_action = name;
        }
    }
    // Reaching the end leaves the outcome at run and the answer empty.
    return line;
}

int CommandLine::respond() const
{
    const QByteArray text = m_answer.toLocal8Bit();
    std::FILE* out = m_outcome == Outcome::error ? stderr : stdout;
    std::fwrite(text.constData(), 1, std::size_t(text.size()), out);
    std::fflush(out);
    // A faulty command line exits with 2; help and version exit with 0.
    return m_outcome == Outcome::error ? 2 : 0;
}

} // namespace klb
