#include "preferencestore.h"

#include "console.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace klb {

namespace {

// Keys in the file carry the store's own prefix, so the file can hold other
// things later without clashes.
const QString keyPrefix = QStringLiteral("koulingban.");

QString writeAtomically(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("cannot create %1").arg(info.absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return file.errorString();
    }
    // The data must be on disk before the rename makes it the file.
    if (::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return QString::fromLocal8Bit(strerror(errno));
    }
    if (!file.commit())
        return file.errorString();
    // And the rename itself must survive a power cut.
    const int dir = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

struct Shared {
    QPointer<PreferenceStore> store;
    QString filePath;
};

Shared& shared()
{
    static Shared s;
    return s;
}

} // namespace

PreferenceStore::PreferenceStore(QString filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
    // One writer thread keeps the persists in order.
    m_writer.setMaxThreadCount(1);
    m_writer.setExpiryTimeout(-1);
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
    QPromise<void> promise;
    promise.start();
    QFuture<void> future = promise.future();
    m_notYetWritten.push_back(std::move(promise));
    if (!m_writing)
        startPersist();
    return future;
}

QByteArray PreferenceStore::serialized() const
{
    return QJsonDocument(m_entries).toJson(QJsonDocument::Compact);
}

void PreferenceStore::startPersist()
{
    const QByteArray bytes = serialized();

    m_beingWritten = std::move(m_notYetWritten);
    m_notYetWritten.clear();
    m_writing = true;
    m_writer.start([this, path = m_filePath, bytes] {
        const QString error = writeAtomically(path, bytes);
        // The destructor waits for this task, so the store is alive here.
        QMetaObject::invokeMethod(
            this, [this, error] { persisted(error); }, Qt::QueuedConnection);
    });
}

void PreferenceStore::persisted(const QString& error)
{
    if (!m_writing)
        return; // flush() already finished this persist
    reportPersist(error);
    m_writing = false;
    for (auto& promise : m_beingWritten)
        promise.finish();
    m_beingWritten.clear();
    if (!m_notYetWritten.empty())
        startPersist();
}

void PreferenceStore::reportPersist(const QString& error)
{
    // One line when saving starts to fail and one when it works again, not
    // one per knock.
    if (error.isEmpty()) {
        if (m_persistFailing)
            Console::line(QStringLiteral("preference store: saving %1 works again").arg(m_filePath));
        m_persistFailing = false;
        return;
    }
    if (!m_persistFailing)
        Console::line(
            QStringLiteral("preference store: cannot save %1: %2; counting goes on in memory").arg(m_filePath, error));
    m_persistFailing = true;
}

void PreferenceStore::flush()
{
    m_writer.waitForDone();
    if (!m_writing && m_notYetWritten.empty())
        return;
    // Write the latest state here and now; a completion still posted by the
    // writer finds nothing left to do.
    const QString error = writeAtomically(m_filePath, serialized());
    reportPersist(error);
    m_writing = false;
    for (auto* promises : {&m_beingWritten, &m_notYetWritten}) {
        for (auto& promise : *promises)
            promise.finish();
        promises->clear();
    }
}

PreferenceStore& PreferenceStore::shared()
{
    Shared& s = ::klb::shared();
    if (s.store)
        return *s.store;
    auto store = std::make_unique<PreferenceStore>(s.filePath.isEmpty() ? defaultFilePath() : s.filePath,
                                                   QCoreApplication::instance());
    store->load();
    s.store = store.release();
    return *s.store;
}

QString PreferenceStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.json");
}

void PreferenceStore::resetShared(const QString& filePath)
{
    Shared& s = ::klb::shared();
    delete s.store.data();
    s.filePath = filePath;
}

} // namespace klb
