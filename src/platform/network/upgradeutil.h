#pragma once

#include "buildconfig.h"

#include <QFuture>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace klb {

// Asks the product's web host which version is the newest one published.
class UpgradeUtil final {
public:
    struct Options {
        QUrl baseUrl = QUrl(QString::fromUtf8(buildconfig::productUrl));
        // Restarted by every sign of life from the server, so a slow but steady answer is fine.
        std::chrono::milliseconds inactivityTimeout{60000};
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        qint64 maxBodyBytes = qint64{64} * 1024;
    };

    // Completes later on the caller's event loop with the version text, or "" when the lookup failed
    // (the reason has then been printed as one line). Never throws, never retries.
    static QFuture<QString> getLatestVersion();
    static QFuture<QString> getLatestVersion(const Options& options);

    // The version named by an update document, or nothing (and why) when the
    // document does not name one.
    static std::optional<QString> versionFromDocument(const QByteArray& contentType, const QByteArray& body,
                                                      QString* failure = nullptr);
};

} // namespace klb
