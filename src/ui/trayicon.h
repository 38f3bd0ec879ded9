#pragma once

#include <QElapsedTimer>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class QAction;

namespace klb {

class AppActions;
class KnockSession;
class Navigator;
class PracticeBook;
class Settings;
class TrayHost;

// The app's icon in the desktop's tray (a StatusNotifierItem where a host
// runs): the count in its tooltip, the window shown or hidden by a click, a
// knock by the middle button, and a menu of the knock screen's own actions.
// Where no tray host is present the window is never hidden.
class TrayIcon final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds toolTipInterval{1000};

    TrayIcon(Navigator& window, KnockSession& session, PracticeBook& book, AppActions& actions, Settings& settings,
             QObject* parent = nullptr);
    ~TrayIcon() override;

    // Without a practice's name, as with one practice: "叩灵板 · 当前功德: N".
    static QString toolTipFor(qint64 credit, const QString& practice = {});

    // Offers 小木板, the small woodblock, after 功德记录.
    void addMiniWindow(const std::function<void()>& open);
    // 结束本次, offered while shown() says so.
    void addEndSitting(const std::function<void()>& end, const std::function<bool()>& shown);

    // What a click on the icon does, as the tray host reports it.
    void activate(QSystemTrayIcon::ActivationReason reason);
    QIcon icon() const { return m_tray.icon(); }
    // Hidden only where the tray can bring it back.
    void toggleWindow();
    bool hostPresent() const;
    // Knows the tray's presence from host, and shows the window when the tray goes while no
    // window is shown: without a tray, a hidden window would be lost.
    void followHost(TrayHost& host);
    // How long after a tray comes back it is asked whether it holds the icon (tests make it short).
    void setLookAgainAfter(std::chrono::milliseconds wait) { m_lookAgainAfter = wait; }

    // A line from the tray itself, for a desktop without a notification server.
    void say(const QString& text);
    QString lastSaid() const { return m_said; }

    QMenu* menu() const { return m_menu.get(); }
    QString toolTip() const { return m_tray.toolTip(); }
    bool isShown() const { return m_tray.isVisible(); }

signals:
    // The desktop's close button has just hidden the window in the tray.
    void closedToTray();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void nameActions();
    void applyTrayIcon();
    void refreshMenu();
    void refreshToolTip();
    void followPractices();
    void showToolTip();
    QString currentToolTip() const;
    // Asks, after a while, whether the tray holds the icon, and shows it again if not, a few times.
    void checkListed(int shows);
    static constexpr int showAttempts = 3;
    // Time for Qt's own word to the watcher to land first; tests shorten it.
    std::chrono::milliseconds m_lookAgainAfter{1500};

    Navigator& m_window;
    KnockSession& m_session;
    PracticeBook& m_book;
    AppActions& m_actions;
    Settings& m_settings;
    TrayHost* m_host = nullptr;
    bool m_hostLost = false;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon m_tray;
    QAction* m_knock;
    QAction* m_stats;
    QAction* m_quit;
    QAction* m_mini = nullptr;
    QString m_said;
    QAction* m_autoKnock;
    QAction* m_sound;
    QAction* m_showHide;
    QPointer<QMenu> m_practices;
    QTimer m_toolTipTimer;
    QElapsedTimer m_sinceToolTip;
    QString m_toolTipShown;
};

} // namespace klb
