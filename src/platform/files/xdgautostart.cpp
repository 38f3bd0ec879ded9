/*
 * Turns starting at login on or off by writing or removing one desktop entry. set() builds the
 * text with entryText(), which quotes the program's path through execArgument() and returns
 * nothing for a path it refuses. Errors come back as text, with an empty string for success, and
 * no state is kept beyond the three constructor values.
 */
#include "xdgautostart.h"

#include "durablefile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace klb {

namespace {

// The Exec key's quoting: a path with anything beyond plain characters goes in
// double quotes with " ` $ \ escaped; % is doubled so no field code is read.
// Then the desktop file's own escape doubles every backslash.
QString execArgument(const QString& path)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+%-]+$"));
    QString arg = path;
    arg.replace(u'%', QStringLiteral("%%"));
    // The path itself is tested, not the doubled form; % counts as plain because doubling already
    // deals with it.
    if (!plain.match(path).hasMatch()) {
        QString quoted;
        for (const QChar c : std::as_const(arg)) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        arg = u'"' + quoted + u'"';
    }
    // Must come last, so it also doubles the backslashes added above: /opt/a$b becomes "/opt/a\$b"
    // and then "/opt/a\\$b".
    return arg.replace(u'\\', QStringLiteral("\\\\"));
}

} // namespace

XdgAutostart::XdgAutostart(QString dir, QString appId, QString executable)
    : m_dir(std::move(dir))
    , m_appId(std::move(appId))
    , m_executable(std::move(executable))
{
}

QString XdgAutostart::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QByteArray XdgAutostart::entryText(const QString& appId, const QString& executable)
{
    // A line break or other control character would end the Exec line and start another key.
    for (const QChar c : executable)
        if (c.category() == QChar::Other_Control)
            return {};
    if (!QDir::isAbsolutePath(executable))
        return {};
    // Both values go in with one arg() call; chained calls would replace a %2 that came from the
    // path.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=叩灵板\n"
                                        "Name[zh_TW]=叩靈板\n"
                                        "Name[zh_HK]=叩靈板\n"
                                        "Exec=%1 --autostart\n"
                                        "Icon=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execArgument(executable), appId);
    return text.toUtf8();
}

QString XdgAutostart::filePath() const
{
    return m_dir + u'/' + m_appId + QStringLiteral(".desktop");
}

QString XdgAutostart::set(bool on)
{
    const QString path = filePath();
    if (!on) {
        // An entry already gone counts as turned off.
        if (!QFile::exists(path))
            return {};
        QFile file(path);
        if (!file.remove())
            return file.errorString();
        return DurableFile::syncDirectory(m_dir);
    }
    const QByteArray text = entryText(m_appId, m_executable);
    // Checked before the folder is made, so a refused path leaves nothing on disk.
    if (text.isEmpty())
        return QStringLiteral("the program's path %1 cannot be written in a desktop entry").arg(m_executable);
    if (!QDir().mkpath(m_dir))
        return QStringLiteral("cannot make %1").arg(m_dir);
    return DurableFile::write(path, text);
}

bool XdgAutostart::isSet() const
{
    // Existence alone decides; the entry's content is not read.
    return QFile::exists(filePath());
}

} // namespace klb
