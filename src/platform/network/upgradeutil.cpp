/*
 * Fetches a small JSON document over HTTP and delivers the version text in it through a future,
 * without blocking the caller. One shared lookup state is captured by the reply's signal handlers,
 * which collect the body under a size limit and restart an inactivity timer. When the reply
 * finishes, its error, status, media type and JSON are checked in that order. Success and failure
 * both end in the same completion step, and a done flag makes handlers that fire afterwards return
 * without effect. The calling thread must run an event loop for any of this to progress.
 */
#include "upgradeutil.h"

#include "console.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace klb {

namespace {

constexpr char configPath[] = "/api/app/qv/config/config.json";

// Keeps a path prefix of the base: "/shop/" becomes "/shop" plus configPath, without a double
// slash. Query and fragment are dropped.
QUrl configUrl(const QUrl& base)
{
    QUrl url = base;
    QString path = base.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    // The path was taken fully encoded, so it is set in a mode that reads escapes as escapes; the
    // default mode would encode the percent sign of "%2F" again.
    url.setPath(path + QLatin1String(configPath), QUrl::StrictMode);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

// Parameters and letter case don't matter: "Application/JSON; charset=utf-8" is compared as
// "application/json". The suffix test admits types such as "application/problem+json".
bool isJsonMediaType(const QByteArray& contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    const QByteArray media = (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
    return media == "application/json" || media == "text/json" || media.endsWith("+json");
}

QString jsonText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    default: {
        // Numbers and booleans are spelled the way the JSON writer spells them: 2, 1.5, true.
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // A JSON document holds only an array or object at its top, so the value was wrapped in an
        // array; here the brackets come off again, "[1.5]" giving "1.5".
        return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
    }
    }
}

// Kept alive by the handlers that capture it. The manager owns both the reply and the timer, so
// deleting the manager drops those handlers and with them the last references. The pointers here
// own nothing, which avoids a cycle.
struct Lookup {
    QPromise<QString> promise;
    QNetworkAccessManager* manager = nullptr;
    QTimer* idle = nullptr;
    QByteArray body;
    bool done = false;
};

// Must run once per lookup; callers check done first. The flag is set before anything else so that
// a later signal finds the lookup closed.
void complete(Lookup& lookup, const QString& version)
{
    lookup.done = true;
    lookup.idle->stop();
    lookup.promise.addResult(version);
    lookup.promise.finish();
    // The reply may still be inside one of its own signals.
    lookup.manager->deleteLater();
}

// The reason goes only to the console; the future's holder sees just an empty string.
void fail(Lookup& lookup, const QString& reason)
{
    Console::line(QStringLiteral("latest version lookup failed: %1").arg(reason));
    complete(lookup, QString());
}

void evaluate(Lookup& lookup, QNetworkReply* reply)
{
    // Reads as 0 when no HTTP answer arrived, for example after a refused connection, and the
    // message then leaves the status out.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Checked before the status: a reply cut short can still carry the 200 it started with.
    if (reply->error() != QNetworkReply::NoError)
        return fail(lookup, status > 0 ? QStringLiteral("%1 (HTTP %2)").arg(reply->errorString()).arg(status)
                                       : reply->errorString());
    if (status < 200 || status > 299)
        return fail(lookup, QStringLiteral("HTTP status %1").arg(status));

    QString failure;
    const auto version = UpgradeUtil::versionFromDocument(reply->rawHeader("Content-Type"), lookup.body, &failure);
    if (!version)
        return fail(lookup, failure);
    complete(lookup, *version);
}

} // namespace

std::optional<QString> UpgradeUtil::versionFromDocument(const QByteArray& contentType, const QByteArray& body,
                                                        QString* failure)
{
    // The reason is optional for the caller, so a null pointer is skipped.
    const auto failed = [failure](const QString& reason) {
        if (failure)
            *failure = reason;
        return std::nullopt;
    };
    // Tested before parsing, so an HTML page is reported by its type and not as a JSON syntax
    // error.
    if (!isJsonMediaType(contentType))
        return failed(
            QStringLiteral("the answer is not JSON (Content-Type \"%1\")").arg(QString::fromLatin1(contentType)));
    if (body.isEmpty())
        return failed(QStringLiteral("the answer is empty"));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return failed(QStringLiteral("the answer is not valid JSON (%1 at byte %2)")
                          .arg(parseError.errorString())
                          .arg(parseError.offset));
    if (!document.isObject())
        return failed(QStringLiteral("the JSON answer is not an object"));

    QString version = jsonText(document.object().value(QLatin1String("version")));
    version.remove(u'v');
    return version;
}

QFuture<QString> UpgradeUtil::getLatestVersion()
{
    return getLatestVersion(Options{});
}

QFuture<QString> UpgradeUtil::getLatestVersion(const Options& options)
{
    auto lookup = std::make_shared<Lookup>();
    lookup->promise.start();
    QFuture<QString> future = lookup->promise.future();

    // Has no parent; complete() is what disposes of it, together with the reply and the timer.
    lookup->manager = new QNetworkAccessManager;
    QNetworkRequest request(configUrl(options.baseUrl));
    // Redirects may go from http to https but not back, and a chain of more than five ends as a
    // reply error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setSslConfiguration(options.ssl);
    QNetworkReply* reply = lookup->manager->get(request);

    // Our own timer rather than setTransferTimeout(): same inactivity semantics, but the failure line can say
    // that the server went quiet instead of "Operation canceled".
    lookup->idle = new QTimer(lookup->manager);
    lookup->idle->setSingleShot(true);
    lookup->idle->setInterval(options.inactivityTimeout);
    const auto timeoutMs = qlonglong(options.inactivityTimeout.count());
    QObject::connect(lookup->idle, &QTimer::timeout, reply, [lookup, reply, timeoutMs] {
        if (lookup->done)
            return;
        // Closes the lookup before aborting, because abort() emits finished() at once. The other
        // way round, that handler would report the cancellation instead of the silence.
        fail(*lookup, QStringLiteral("the server sent nothing for %1 ms").arg(timeoutMs));
        reply->abort();
    });
    // Starting a running timer begins its full interval again. The done check keeps a late signal
    // from restarting a timer that complete() has stopped.
    const auto alive = [lookup] {
        if (!lookup->done)
            lookup->idle->start();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, alive);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, alive);
    QObject::connect(reply, &QNetworkReply::redirected, reply, alive);

    // Read as it arrives so a runaway answer is cut off before it is held in memory.
    const qint64 maxBody = std::max<qint64>(0, options.maxBodyBytes);
    const auto take = [lookup, reply, maxBody] {
        if (lookup->done)
            return false;
        // Asks for one byte beyond the limit, which is enough to detect an excess: with a limit of
        // 65536 and 60000 bytes held, it reads at most 5537. The count stays positive because a
        // body over the limit closes the lookup.
        lookup->body += reply->read(maxBody + 1 - lookup->body.size());
        if (lookup->body.size() <= maxBody)
            return true;
        fail(*lookup, QStringLiteral("the answer is larger than %1 bytes").arg(maxBody));
        reply->abort();
        return false;
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [take, alive] {
        if (take())
            alive();
    });
    // Collects whatever is still buffered before evaluating. When that passes the limit, take()
    // has already completed the lookup, so evaluate() must not run.
    QObject::connect(reply, &QNetworkReply::finished, reply, [lookup, reply, take] {
        if (lookup->done)
            return;
        // A failed reply is reported for its failure, not for the size of its error page.
        if (reply->error() == QNetworkReply::NoError && !take())
            return;
        evaluate(*lookup, reply);
    });

    // Started before any signal arrives, so the wait for a connection is limited too.
    lookup->idle->start();
    return future;
}

} // namespace klb
