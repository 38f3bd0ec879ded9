#include "preferencestore.h"

#include "console.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace klb {

namespace {

// Keys in the file carry the store's own prefix, so the file can hold other
// things later without clashes.
const QString keyPrefix = QStringLiteral("koulingban.");

QString lastSystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Makes the entries of dir, a rename among them, survive a power cut.
QString syncDirectory(const QString& dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("cannot open %1: %2").arg(dir, lastSystemError());
    const int synced = ::fsync(fd);
    QString error = synced == 0 ? QString() : QStringLiteral("cannot sync %1: %2").arg(dir, lastSystemError());
    ::close(fd);
    return error;
}

struct Shared {
    QPointer<PreferenceStore> store;
    QString filePath;
    PreferenceStore::Writer writer;
    QString openError;
};

Shared& shared()
{
    static Shared s;
    return s;
}

} // namespace

QString PreferenceStore::writeAtomically(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("cannot create %1").arg(info.absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return file.errorString();
    }
    // commit() syncs the data before its rename makes it the file.
    if (!file.commit())
        return file.errorString();
    // The rename itself is kept by syncing the directory, which QSaveFile does not do.
    return syncDirectory(info.absolutePath());
}

PreferenceStore::PreferenceStore(QString filePath, QObject* parent, Writer writer)
    : QObject(parent)
    , m_filePath(std::move(filePath))
    , m_writer(writer ? std::move(writer) : Writer(&PreferenceStore::writeAtomically))
{
    // One writer thread keeps the persists in order.
    m_writerThread.setMaxThreadCount(1);
    m_writerThread.setExpiryTimeout(-1);
}

PreferenceStore::~PreferenceStore()
{
    flush();
}

void PreferenceStore::load()
{
    QFile file(m_filePath);
    if (!file.exists()) {
        m_entries = {};
        return;
    }
    // Something else stands where the file belongs: there is nothing of ours to
    // read, so count from an empty store; saving will fail and say so.
    if (QFileInfo(m_filePath).isDir()) {
        m_entries = {};
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw PreferenceError(QStringLiteral("cannot read %1: %2").arg(m_filePath, file.errorString()).toStdString());
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        throw PreferenceError(QStringLiteral("%1 is not a preference file (%2); it is left as it is")
                                  .arg(m_filePath, parseError.error != QJsonParseError::NoError
                                                       ? parseError.errorString()
                                                       : QStringLiteral("not a JSON object"))
                                  .toStdString());
    // Entries that are not ours are kept and written back as they were.
    m_entries = doc.object();
}

std::optional<QJsonValue> PreferenceStore::value(const QString& key) const
{
    const auto it = m_entries.constFind(keyPrefix + key);
    if (it == m_entries.constEnd())
        return std::nullopt;
    return *it;
}

QFuture<void> PreferenceStore::setValue(const QString& key, const QJsonValue& value)
{
    m_entries.insert(keyPrefix + key, value);
    return changed();
}

QFuture<void> PreferenceStore::remove(const QString& key)
{
    m_entries.remove(keyPrefix + key);
    return changed();
}

QFuture<void> PreferenceStore::changed()
{
    m_waiting.push_back({++m_lastChange, QPromise<void>()});
    QPromise<void>& promise = m_waiting.back().promise;
    promise.start();
    QFuture<void> future = promise.future();
    if (m_persistInFlight == 0)
        startPersist();
    return future;
}

QByteArray PreferenceStore::serialized() const
{
    return QJsonDocument(m_entries).toJson(QJsonDocument::Compact);
}

void PreferenceStore::startPersist()
{
    m_persistInFlight = ++m_persists;
    m_heldInFlight = m_lastChange;
    m_writerThread.start([this, persist = m_persistInFlight, held = m_heldInFlight, path = m_filePath,
                          bytes = serialized(), write = m_writer] {
        const QString error = write(path, bytes);
        // The destructor waits for this task, so the store is alive here.
        QMetaObject::invokeMethod(
            this, [this, persist, held, error] { persisted(persist, held, error); }, Qt::QueuedConnection);
    });
}

void PreferenceStore::persisted(quint64 persist, quint64 held, const QString& error)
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
void PreferenceStore::settle(quint64 held, const QString& error)
{
    m_lastPersisted = std::max(m_lastPersisted, held);
    std::vector<QPromise<void>> done;
    while (!m_waiting.empty() && m_waiting.front().change <= m_lastPersisted) {
        done.push_back(std::move(m_waiting.front().promise));
        m_waiting.pop_front();
    }
    if (m_persistInFlight == 0 && m_lastChange > m_lastPersisted)
        startPersist();
    reportPersist(error);
    for (QPromise<void>& promise : done)
        promise.finish();
}

void PreferenceStore::reportPersist(const QString& error)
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

void PreferenceStore::flush()
{
    m_writerThread.waitForDone();
    if (m_lastChange == m_lastPersisted)
        return;
    // Write the latest state here and now. The persist in flight is settled
    // with it, so the completion it has posted finds nothing to do.
    m_persistInFlight = 0;
    settle(m_lastChange, m_writer(m_filePath, serialized()));
}

PreferenceStore& PreferenceStore::shared()
{
    Shared& s = ::klb::shared();
    if (s.store)
        return *s.store;
    auto store = std::make_unique<PreferenceStore>(s.filePath.isEmpty() ? defaultFilePath() : s.filePath,
                                                   QCoreApplication::instance(), s.writer);
    try {
        store->load();
    } catch (const PreferenceError& error) {
        s.openError = QString::fromStdString(error.what());
        throw;
    }
    s.openError.clear();
    s.store = store.release();
    return *s.store;
}

PreferenceStore* PreferenceStore::sharedIfOpen()
{
    return ::klb::shared().store.data();
}

QString PreferenceStore::sharedOpenError()
{
    return ::klb::shared().openError;
}

QString PreferenceStore::setAsideUnreadable()
{
    Shared& s = ::klb::shared();
    if (s.store)
        throw PreferenceError("the preference file is open, not unreadable");
    const QString path = s.filePath.isEmpty() ? defaultFilePath() : s.filePath;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QByteArray from = QFile::encodeName(path);
    for (int attempt = 1; attempt < 100; ++attempt) {
        QString aside = path + QStringLiteral(".unreadable-") + stamp +
                        (attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString());
        // A rename keeps every byte, also of a file this process may not read,
        // and never overwrites what already has the new name.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(aside).constData(), RENAME_NOREPLACE) !=
            0) {
            const int error = errno;
            if (error == EEXIST)
                continue;
            throw PreferenceError(QStringLiteral("cannot move %1 aside: %2")
                                      .arg(path, QString::fromLocal8Bit(std::strerror(error)))
                                      .toStdString());
        }
        if (const QString error = syncDirectory(QFileInfo(path).absolutePath()); !error.isEmpty())
            throw PreferenceError(error.toStdString());
        s.openError.clear();
        return aside;
    }
    throw PreferenceError(QStringLiteral("no free name beside %1").arg(path).toStdString());
}

QString PreferenceStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.json");
}

void PreferenceStore::resetShared(const QString& filePath, Writer writer)
{
    Shared& s = ::klb::shared();
    // Detached first: a continuation that runs while the old store flushes
    // opens the new one.
    PreferenceStore* old = s.store.data();
    s.store = nullptr;
    s.filePath = filePath;
    s.writer = std::move(writer);
    s.openError.clear();
    delete old;
}

} // namespace klb
