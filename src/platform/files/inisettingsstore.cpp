#include "inisettingsstore.h"

#include "console.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>

namespace klb {

// By name, for IniFormat in the user scope would be koulingban.ini, beside the window's state in
// koulingban.conf.
IniSettingsStore::IniSettingsStore()
    : IniSettingsStore(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                       QStringLiteral("/koulingban/koulingban.conf"))
{
}

IniSettingsStore::IniSettingsStore(QString path, std::chrono::milliseconds pause)
    : m_path(std::move(path))
{
    const QSettings file(m_path, QSettings::IniFormat);
    for (const QString& key : file.allKeys())
        m_entries.insert(key, file.value(key));
    m_pause.setSingleShot(true);
    m_pause.setInterval(pause);
    QObject::connect(&m_pause, &QTimer::timeout, &m_pause, [this] { startWrite(); });
    m_writer.setMaxThreadCount(1);
    m_writer.setObjectName(QStringLiteral("settings writer"));
}

IniSettingsStore::~IniSettingsStore()
{
    flush();
}

QVariant IniSettingsStore::value(const QString& key) const
{
    return m_entries.value(key);
}

void IniSettingsStore::setValue(const QString& key, const QVariant& value)
{
    m_entries.insert(key, value);
    change(key, value);
}

void IniSettingsStore::remove(const QString& key)
{
    m_entries.remove(key);
    change(key, QVariant());
}

void IniSettingsStore::change(const QString& key, const QVariant& value)
{
    m_pending.insert(key, value);
    // Not restarted by the next change: a run of them is written every pause.
    if (!m_pause.isActive())
        m_pause.start();
}

void IniSettingsStore::flush()
{
    m_pause.stop();
    startWrite();
    m_writer.waitForDone();
    // What became of them is said now, at quit too.
    QCoreApplication::sendPostedEvents(&m_results, QEvent::MetaCall);
}

void IniSettingsStore::startWrite()
{
    if (m_pending.isEmpty())
        return;
    m_jobs.post([this, changes = std::exchange(m_pending, {})] {
        // Merged into the file as it is now: another key's line, or the window's state, stays.
        QSettings file(m_path, QSettings::IniFormat);
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            if (it.value().isValid())
                file.setValue(it.key(), it.value());
            else
                file.remove(it.key());
        }
        file.sync();
        const bool ok = file.status() == QSettings::NoError;
        ++m_writes;
        // Said on the UI thread, where the console's listeners are.
        m_results.post([this, ok, changes] { written(ok, changes); });
    });
}

void IniSettingsStore::written(bool ok, const QMap<QString, QVariant>& changes)
{
    // Written again with the next change, unless changed since.
    if (!ok) {
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            if (!m_pending.contains(it.key()))
                m_pending.insert(it.key(), it.value());
        }
    }
    if (ok == !m_failing)
        return;
    m_failing = !ok;
    Console::line(
        ok ? QStringLiteral("settings: %1 saved again").arg(m_path)
           : QStringLiteral("settings: cannot save %1; the changes are kept and tried again with the next one")
                 .arg(m_path));
}

} // namespace klb
