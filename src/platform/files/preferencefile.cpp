#include "preferencefile.h"

#include "boundedfile.h"
#include "console.h"
#include "durablefile.h"
#include "mailbox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

#include <memory>

namespace klb {

namespace {

// Keys in the file carry the store's own prefix, so the file can hold other
// things later without clashes.
constexpr QLatin1StringView keyPrefix("koulingban.");

} // namespace

PreferenceFile::PreferenceFile(QString filePath, QObject* parent, Writer writer, std::chrono::milliseconds retryDelay)
    : PreferenceStore(parent)
    , m_filePath(std::move(filePath))
    , m_writer(writer ? std::move(writer) : Writer(&PreferenceFile::write))
    , m_replies(new Mailbox(this))
{
    // One writer thread keeps the persists in order.
    m_writerThread.setMaxThreadCount(1);
    m_writerThread.setExpiryTimeout(-1);
    // A folder that becomes writable again gets the count without waiting for the next knock.
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryDelay);
    connect(&m_retry, &QTimer::timeout, this, &PreferenceFile::retry);
}

PreferenceFile::~PreferenceFile()
{
    flush();
}

void PreferenceFile::load()
{
    m_entries = {};
    const BoundedFile::Read read = BoundedFile::read(m_filePath, maxBytes);
    // Absent, or a directory where the file belongs: there is nothing of ours to read, so count
    // from an empty store; saving will fail and say so.
    if (read.absent)
        return;
    if (!read.error.isEmpty())
        throw PreferenceError(
            QStringLiteral("cannot read %1: %2; it is left as it is").arg(m_filePath, read.error).toStdString());
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(read.bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        throw PreferenceError(QStringLiteral("%1 is not a preference file (%2); it is left as it is")
                                  .arg(m_filePath, parseError.error != QJsonParseError::NoError
                                                       ? parseError.errorString()
                                                       : QStringLiteral("not a JSON object"))
                                  .toStdString());
    // Entries that are not ours are kept and written back as they were.
    m_entries = doc.object();
}

std::optional<QJsonValue> PreferenceFile::value(const QString& key) const
{
    const auto it = m_entries.constFind(keyPrefix + key);
    if (it == m_entries.constEnd())
        return std::nullopt;
    return *it;
}

QFuture<void> PreferenceFile::setValue(const QString& key, const QJsonValue& value)
{
    m_entries.insert(keyPrefix + key, value);
    return changed();
}

QFuture<void> PreferenceFile::remove(const QString& key)
{
    m_entries.remove(keyPrefix + key);
    return changed();
}

QFuture<void> PreferenceFile::changed()
{
    m_waiting.push_back({++m_lastChange, QPromise<void>()});
    QPromise<void>& promise = m_waiting.back().promise;
    promise.start();
    QFuture<void> future = promise.future();
    if (m_persistInFlight == 0)
        startPersist();
    return future;
}

QByteArray PreferenceFile::serialized() const
{
    return QJsonDocument(m_entries).toJson(QJsonDocument::Compact);
}

void PreferenceFile::startPersist()
{
    m_persistInFlight = ++m_persists;
    m_heldInFlight = m_lastChange;
    m_writes.post([this, persist = m_persistInFlight, held = m_heldInFlight, path = m_filePath, bytes = serialized(),
                   write = m_writer] {
        const QString error = write(path, bytes);
        // The destructor waits for this task, so the store is alive here.
        m_replies->post([this, persist, held, error] { persisted(persist, held, error); });
    });
}

void PreferenceFile::persisted(quint64 persist, quint64 held, const QString& error)
{
    // A completion of a persist that flush() has already settled.
    if (persist != m_persistInFlight)
        return;
    m_persistInFlight = 0;
    settle(held, error);
}

// Everything up to held is as saved as it will be. The store's own state is
// brought up to date first; only then are the promises finished, from a local
// list, so a continuation may call the store again.
void PreferenceFile::settle(quint64 held, const QString& error)
{
    m_lastPersisted = std::max(m_lastPersisted, held);
    m_unsaved = !error.isEmpty();
    std::vector<QPromise<void>> done;
    while (!m_waiting.empty() && m_waiting.front().change <= m_lastPersisted) {
        done.push_back(std::move(m_waiting.front().promise));
        m_waiting.pop_front();
    }
    if (m_persistInFlight == 0 && m_lastChange > m_lastPersisted)
        startPersist();
    else if (m_persistInFlight == 0 && m_unsaved)
        m_retry.start();
    reportPersist(error);
    for (QPromise<void>& promise : done)
        promise.finish();
}

void PreferenceFile::reportPersist(const QString& error)
{
    // One line when saving starts to fail and one when it works again, not
    // one per knock.
    const bool failing = !error.isEmpty();
    if (failing == m_persistFailing)
        return;
    m_persistFailing = failing;
    if (failing)
        Console::line(
            QStringLiteral("preference store: cannot save %1: %2; counting goes on in memory").arg(m_filePath, error));
    else
        Console::line(QStringLiteral("preference store: saving %1 works again").arg(m_filePath));
    if (m_savingListener)
        m_savingListener();
}

void PreferenceFile::retry()
{
    // A change since has started a write of its own.
    if (m_persistInFlight == 0 && m_unsaved)
        startPersist();
}

void PreferenceFile::flush()
{
    m_writerThread.waitForDone();
    m_retry.stop();
    if (m_lastChange == m_lastPersisted && !m_unsaved)
        return;
    // Write the latest state here and now. The persist in flight is settled
    // with it, so the completion it has posted finds nothing to do.
    m_persistInFlight = 0;
    settle(m_lastChange, m_writer(m_filePath, serialized()));
}

QString PreferenceFile::write(const QString& path, const QByteArray& bytes)
{
    // The data directory may go away while the app runs; it is made again.
    const QString dir = QFileInfo(path).absolutePath();
    if (QString error = DurableFile::makePrivateDirectory(dir); !error.isEmpty())
        return error;
    return DurableFile::writePrivate(path, bytes);
}

QString PreferenceFile::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.json");
}

PreferenceSlot::Backend PreferenceFile::backend(const QString& filePath, const Writer& writer)
{
    const QString path = filePath.isEmpty() ? defaultFilePath() : filePath;
    return {
        .open =
            [path, writer] {
                auto store = std::make_unique<PreferenceFile>(path, QCoreApplication::instance(), writer);
                store->load();
                return store.release();
            },
        .setAside =
            [path] {
                const DurableFile::SetAside aside = DurableFile::setAside(path);
                if (aside.path.isEmpty())
                    throw PreferenceError(aside.error.toStdString());
                return aside.path;
            },
    };
}

} // namespace klb
