#pragma once

#include <QFuture>
#include <QUrl>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace klb {

class AppMetadata;
class Navigator;
class UrlOpener;

// The about screen: the installed version and four links. Each time it
// opens it looks up the latest version and offers an update when the two
// differ.
class AboutPage final : public QWidget {
    Q_OBJECT

public:
    struct Links {
        QUrl privacy;
        QUrl product;
        QUrl author;
        QUrl iconCredit;
    };
    using VersionLookup = std::function<QFuture<QString>()>;

    AboutPage(Navigator& navigator, AppMetadata& metadata, UrlOpener& urls, VersionLookup lookup, Links links,
              QWidget* parent = nullptr);

    QString version() const { return m_version; }
    // Draws its text as plain text, whatever it looks like.
    QAbstractButton* versionEntry() const { return m_versionEntry; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void redraw();
    void latestVersionArrived(const QString& latest);
    void showUpdatePrompt(const QString& latest);
    // Says in the window when nothing could open it.
    void openLink(const QUrl& url);

    Navigator& m_navigator;
    UrlOpener& m_urls;
    VersionLookup m_lookup;
    Links m_links;
    QString m_version;
    QAbstractButton* m_versionEntry = nullptr;
};

} // namespace klb
