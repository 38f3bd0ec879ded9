/*
 * Drives the about screen inside a real Navigator window and checks what it shows, which links it
 * opens and how it closes. A test that depends on the version sets m_metadata and m_latest first
 * and only then calls openPage(), because the page may ask for both as soon as it is pushed. Links
 * travel through DesktopUrlOpener and QDesktopServices to UrlRecorder, registered as the https
 * handler, so a test reads the opened addresses instead of starting a browser. One test object
 * serves all rows, and init() and cleanup() rebuild the window and the handler around each of
 * them.
 */
#include "aboutpage.h"
#include "appmetadata.h"
#include "desktopurlopener.h"
#include "dialogoverlay.h"
#include "myapp.h"
#include "navigator.h"
#include "noticeoverlay.h"
#include "urlopener.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

using namespace klb;

namespace {

// Gives a future that is already finished, so a caller that attaches a continuation gets the value
// without any other thread being involved.
template <typename T>
QFuture<T> ready(T value)
{
    return QtFuture::makeReadyFuture(std::move(value));
}

// Has three kinds of answer: a version text, a null text (asked successfully, but there is none)
// and a failure. The optional separates the last two, which the page must treat differently.
class FakeMetadata final : public AppMetadata {
public:
    std::optional<QString> version; // none: the platform cannot tell
    QFuture<QString> productVersion() override
    {
        if (version)
            return ready(*version);
        // The failure travels inside the future and not as a throw from the call, so the page
        // meets it where it handles the result.
        return QtFuture::makeExceptionalFuture<QString>(
            std::make_exception_ptr(std::runtime_error("no version information")));
    }
};

// Catches what the desktop would open in a browser.
class UrlRecorder final : public QObject {
    Q_OBJECT
public:
    // Kept in order and with repeats, so comparing the whole list also catches a link opened
    // twice.
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this by its name, given as a string in init(), so it has to stay a
    // slot taking one QUrl; renaming it breaks the tests at run time, not at compile time.
    void record(const QUrl& url) { opened << url; }
};

// Each address has its own host, so two swapped links cannot compare equal, and the privacy link
// has a query that must arrive unchanged.
const AboutPage::Links testLinks{
    QUrl(QStringLiteral("https://privacy.example.com/p?token=t")), QUrl(QStringLiteral("https://product.example.com")),
    QUrl(QStringLiteral("https://author.example.org/")), QUrl(QStringLiteral("https://icons.example.net/fish"))};

} // namespace

class TestAboutPage final : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and again before each data row.
    void init()
    {
        m_lookups = 0;
        // A new recorder starts with an empty list. It has to live as long as it is the registered
        // handler, which is why the test object owns it.
        m_recorder = std::make_unique<UrlRecorder>();
        QDesktopServices::setUrlHandler(QStringLiteral("https"), m_recorder.get(), "record");
        m_nav = std::make_unique<Navigator>(&MyApp::theme);
        m_nav->addRoute(QStringLiteral("/"), [](Navigator&) -> QWidget* { return new QWidget; });
        // The inner function reads m_latest when the page looks up the version, not when the route
        // is added, so a test can set it after init() and before openPage().
        m_nav->addRoute(QStringLiteral("/about_page"), [this](Navigator& nav) -> QWidget* {
            return new AboutPage(
                nav, m_metadata, m_urls,
                [this] {
                    ++m_lookups;
                    return m_latest();
                },
                testLinks);
        });
        // The plain home screen lies below the about page: with the page open screenCount() is 2,
        // and after a pop it is 1.
        m_nav->pushNamed(QStringLiteral("/"));
        m_nav->resize(400, 700);
        m_nav->show();
    }
    void cleanup()
    {
        // The page goes with its window while the recorder is still registered, and the handler is
        // taken away after that. The recorder itself stays until the next init() replaces it.
        m_nav.reset();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    // A prompt depends on the two versions being different once the build number is cut off, not
    // on which is higher. "1.0.3+4" is shown as "1.0.3" and equals a published "1.0.3", so that
    // row has no prompt.
    void versions_data()
    {
        QTest::addColumn<std::optional<QString>>("installed");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("lookups");
        QTest::addColumn<QString>("prompt"); // "" for none
        QTest::newRow("same version") << std::optional<QString>(QStringLiteral("1.0.3+4")) << "1.0.3"
                                      << "1.0.3" << 1 << "";
        // 1.0.2 is lower than 1.0.3 and still brings up the prompt, since any difference counts.
        QTest::newRow("older published") << std::optional<QString>(QStringLiteral("1.0.3+4")) << "1.0.2"
                                         << "1.0.3" << 1 << "有最新版本 v1.0.2";
        QTest::newRow("newer published") << std::optional<QString>(QStringLiteral("1.0.3")) << "1.0.4"
                                         << "1.0.3" << 1 << "有最新版本 v1.0.4";
        // An empty answer stands for no answer: the lookup is made, and no prompt follows.
        QTest::newRow("service unreachable") << std::optional<QString>(QStringLiteral("1.0.3+4")) << ""
                                             << "1.0.3" << 1 << "";
        // When the platform's answer fails, the page does not look up the latest version at all,
        // hence 0 lookups.
        QTest::newRow("no version information") << std::optional<QString>() << "1.0.4"
                                                << "" << 0 << "";
        // A null version is an answer, unlike the failure above: the lookup goes ahead, and
        // "1.0.4" differs from the empty text.
        QTest::newRow("no product version") << std::optional<QString>(QString()) << "1.0.4"
                                            << "" << 1 << "有最新版本 v1.0.4";
        // Cutting "+7" at the plus leaves an empty text. The published "null" is ordinary text
        // here and appears in the prompt as it came.
        QTest::newRow("only a build number") << std::optional<QString>(QStringLiteral("+7")) << "null"
                                             << "" << 1 << "有最新版本 vnull";
    }
    void versions()
    {
        QFETCH(std::optional<QString>, installed);
        QFETCH(QString, latest);
        QFETCH(QString, prompt);
        m_metadata.version = installed;
        // Captures by copy, because m_latest keeps the function after this row has returned.
        m_latest = [latest] { return ready(latest); };

        AboutPage* page = openPage();
        // A fixed wait, because some rows expect that nothing appears; a retrying check for no
        // dialog would pass before the answer had come.
        QTest::qWait(30);
        QTEST(page->version(), "shown");
        QTEST(page->versionEntry()->text(), "shown");
        QTEST(m_lookups, "lookups");
        DialogOverlay* dialog = m_nav->currentDialog();
        // The dialog must be there exactly when the row names a prompt, so an unexpected one fails
        // as well as a missing one.
        QCOMPARE(dialog != nullptr, !prompt.isEmpty());
        if (dialog) {
            QCOMPARE(dialog->title(), QStringLiteral("升级提示"));
            QCOMPARE(dialog->message(), prompt);
        }
    }

    void confirmOpensProductSite()
    {
        m_metadata.version = QStringLiteral("1.0.3");
        m_latest = [] { return ready(QStringLiteral("1.0.4")); };
        openPage();
        QTRY_VERIFY(m_nav->currentDialog());
        const auto buttons = m_nav->currentDialog()->card()->findChildren<QPushButton*>();
        // The prompt has only the confirming button; declining it is done by clicking outside, as
        // the next test does.
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons[0]->text(), QStringLiteral("确认升级"));
        QTest::mouseClick(buttons[0], Qt::LeftButton);
        QCOMPARE(m_recorder->opened, QList<QUrl>{testLinks.product});
        QVERIFY(!m_nav->currentDialog());
        QCOMPARE(m_nav->screenCount(), 2); // the about screen stays
    }

    void clickOutsideClosesPrompt()
    {
        m_metadata.version = QStringLiteral("1.0.3");
        m_latest = [] { return ready(QStringLiteral("1.0.4")); };
        openPage();
        QTRY_VERIFY(m_nav->currentDialog());
        // The point (3, 3) is in the overlay's own corner, away from the card, so the click counts
        // as outside.
        QTest::mouseClick(m_nav->currentDialog(), Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(!m_nav->currentDialog());
        QVERIFY(m_recorder->opened.isEmpty());
    }

    void openLinks_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("隐私政策") << "privacyEntry" << testLinks.privacy;
        QTest::newRow("产品官网") << "productEntry" << testLinks.product;
        QTest::newRow("作者官网") << "authorEntry" << testLinks.author;
        QTest::newRow("fish") << "fishButton" << testLinks.iconCredit;
        // An empty URL stands for nothing opened; openLinks() then expects an empty list.
        QTest::newRow("version does nothing") << "versionEntry" << QUrl();
    }
    void openLinks()
    {
        QFETCH(QString, entry);
        QFETCH(QUrl, url);
        m_metadata.version = QStringLiteral("1.0.3");
        // The same version as installed, so no prompt covers the entries and takes the click.
        m_latest = [] { return ready(QStringLiteral("1.0.3")); };
        AboutPage* page = openPage();
        QTest::qWait(20);
        auto* button = page->findChild<QAbstractButton*>(entry);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(m_recorder->opened, url.isEmpty() ? QList<QUrl>() : QList<QUrl>{url});
    }

    void entriesInOrder()
    {
        m_metadata.version = QStringLiteral("1.0.3");
        m_latest = [] { return ready(QString()); };
        AboutPage* page = openPage();
        QTest::qWait(20);
        // Starts at -1 so that the first entry may sit at x = 0.
        int lastX = -1;
        for (const char* name : {"privacyEntry", "productEntry", "authorEntry", "versionEntry"}) {
            auto* entry = page->findChild<QAbstractButton*>(QLatin1String(name));
            QVERIFY(entry->x() > lastX);
            lastX = entry->x();
        }
        QCOMPARE(page->findChild<QAbstractButton*>(QStringLiteral("privacyEntry"))->text(), QStringLiteral("隐私政策"));
        // Every icon stands out light against the dark red, the dark button
        // icon of the knock screen included.
        for (const char* name : {"privacyEntry", "productEntry", "authorEntry", "versionEntry"}) {
            auto* entry = page->findChild<QAbstractButton*>(QLatin1String(name));
            // The entry is painted without its background onto a dark red whose qGray is (132*11 +
            // 32*16 + 41*5) / 32 = 67. Only what the entry draws itself can pass 200, and only the
            // 21 leftmost columns, where the icon is, are counted.
            QImage shot(entry->size(), QImage::Format_ARGB32);
            shot.fill(0xFF842029);
            entry->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
            int light = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < 21; ++x)
                    light += qGray(shot.pixel(x, y)) > 200;
            QVERIFY2(light > 10, name);
        }
    }

    void backPops_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("back arrow") << "arrow";
        QTest::newRow("escape") << "escape";
    }
    void backPops()
    {
        QFETCH(QString, how);
        m_metadata.version = QStringLiteral("1.0.3");
        m_latest = [] { return ready(QString()); };
        AboutPage* page = openPage();
        if (how == u"arrow")
            QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("backButton")), Qt::LeftButton);
        else
            QTest::keyClick(page, Qt::Key_Escape);
        QCOMPARE(m_nav->screenCount(), 1);
    }

    void answerAfterCloseChangesNothing()
    {
        m_metadata.version = QStringLiteral("1.0.3");
        // Shared, because std::function needs a function it can copy and QPromise can only be
        // moved. The test keeps its own share to answer after the page is closed.
        auto pending = std::make_shared<QPromise<QString>>();
        m_latest = [pending] {
            pending->start();
            return pending->future();
        };
        openPage();
        // The lookup must have started before the pop; otherwise there would be no answer
        // outstanding for the closed page.
        QTRY_COMPARE(m_lookups, 1);
        m_nav->pop();
        QTest::qWait(10);
        // 9.9.9 differs from the installed 1.0.3, so an open page would have shown a prompt for
        // it.
        pending->addResult(QStringLiteral("9.9.9"));
        pending->finish();
        QTest::qWait(30);
        QVERIFY(!m_nav->currentDialog());
        QCOMPARE(m_nav->screenCount(), 1);
    }

    void serverTextIsPlain()
    {
        const QString markup = QStringLiteral("<b>1</b><a href=\"x\">y</a>");
        m_metadata.version = QStringLiteral("1.0.3");
        m_latest = [markup] { return ready(markup); };
        openPage();
        QTRY_VERIFY(m_nav->currentDialog());
        auto* message = m_nav->currentDialog()->findChild<QLabel*>(QStringLiteral("dialogMessage"));
        // With plain text the tags are shown as characters, so the markup cannot become a link or
        // change the look of the dialog.
        QCOMPARE(message->textFormat(), Qt::PlainText);
        QCOMPARE(message->text(), QStringLiteral("有最新版本 v") + markup);
        QVERIFY(!message->openExternalLinks());
    }

    // A version text of tens of kilobytes, with spaces or without: the prompt stays inside the window, its
    // title and 确认升级 on screen and the text wrapped to the card.
    void longVersionStaysInside_data()
    {
        QTest::addColumn<QString>("latest");
        // 56320 characters without a place to break at a space, then 57344 characters with one
        // after every third.
        QTest::newRow("one long word") << QString(55 * 1024, u'9');
        QTest::newRow("many words") << QStringLiteral("1.0 ").repeated(14 * 1024);
    }
    void longVersionStaysInside()
    {
        QFETCH(QString, latest);
        m_metadata.version = QStringLiteral("1.0.3");
        m_latest = [latest] { return ready(latest); };
        openPage();
        QTRY_VERIFY(m_nav->currentDialog());
        DialogOverlay* dialog = m_nav->currentDialog();
        QCOMPARE(dialog->message(), QStringLiteral("有最新版本 v") + latest);
        const QRect window = m_nav->rect();
        // Maps to the window's coordinates first, because the card and the widgets on it have
        // positions relative to different parents.
        const auto onScreen = [&](const QWidget* widget) {
            return window.contains(QRect(widget->mapTo(m_nav.get(), QPoint()), widget->size()));
        };
        QVERIFY(onScreen(dialog->card()));
        QVERIFY(onScreen(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))));
        auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("确认升级"));
        QVERIFY(confirm);
        QVERIFY(onScreen(confirm));
        auto* message = dialog->findChild<QLabel*>(QStringLiteral("dialogMessage"));
        QVERIFY(message->width() <= dialog->card()->width());
        // Wrapped, not cut: the label is as wide as the card gives it, and its lines fit it.
        QVERIFY(message->sizeHint().width() <= dialog->card()->width() ||
                message->heightForWidth(message->width()) > 10 * message->fontMetrics().lineSpacing());
    }

    // With no browser to hand a link to, the window says so instead of nothing happening.
    void noBrowserSaysSo_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("link entry") << "privacyEntry";
        QTest::newRow("fish") << "fishButton";
    }
    void noBrowserSaysSo()
    {
        QFETCH(QString, link);
        // Takes away the recorder that init() registered; while it was there, https links would
        // never reach the desktop's own opener.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // Neither xdg-open nor any browser can be found.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "");
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        openPage();
        auto* button = m_nav->currentScreen()->findChild<QAbstractButton*>(link);
        QVERIFY(button);
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // focus check at the end needs this.
        m_nav->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_nav.get()));
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        qputenv("PATH", path);
        QVERIFY(m_nav->notice());
        QTRY_VERIFY(m_nav->notice()->isVisible());
        QCOMPARE(m_nav->notice()->text(), QStringLiteral("无法打开链接：没有找到浏览器"));
        // The focus stays where the key was pressed, so Tab and Shift+Tab go on from there.
        QCOMPARE(QApplication::focusWidget(), button);
    }

private:
    // The screen is current as soon as pushNamed() returns. The result is null if the route made
    // something other than an AboutPage.
    AboutPage* openPage()
    {
        m_nav->pushNamed(QStringLiteral("/about_page"));
        return qobject_cast<AboutPage*>(m_nav->currentScreen());
    }

    // The page is given this and m_urls, so both are declared before m_nav and are destroyed after
    // it.
    FakeMetadata m_metadata;
    DesktopUrlOpener m_urls;
    std::function<QFuture<QString>()> m_latest;
    int m_lookups = 0;
    std::unique_ptr<UrlRecorder> m_recorder;
    std::unique_ptr<Navigator> m_nav;
};

// Widgets need a QApplication, which this main creates. The moc output is included below because
// the Q_OBJECT classes are declared in this source file and not in a header.
QTEST_MAIN(TestAboutPage)
#include "tst_aboutpage.moc"
