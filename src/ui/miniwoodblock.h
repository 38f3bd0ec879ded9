#pragma once

#include "facecolours.h"

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <optional>

class QLabel;

namespace klb {

class AppActions;
class KnockSession;
class PracticeBook;
class Settings;
class Sitting;
class WoodblockView;

// The small woodblock (小木板): a frameless window above the others with the
// woodblock and the merit line, for practice beside other work. A click
// knocks as on the knock screen; a press that travels beyond the drag
// distance moves the window instead. The main window hides meanwhile and
// comes back with it. Its place is kept in the settings, never off screen.
class MiniWoodblock final : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize windowSize{160, 180};
    static constexpr int screenMargin = 24;

    // Knocks, and shows, the book's current practice.
    MiniWoodblock(QWidget& mainWindow, KnockSession& session, PracticeBook& book, AppActions& actions,
                  Settings& settings, QWidget* parent = nullptr);

    // The place: where it was if that lies wholly on one of the screens, else the bottom right
    // corner of the first one. Screens are their available areas.
    static QRect place(std::optional<QRect> saved, const QList<QRect>& screens);

    // Shows it in place of the main window.
    void open();
    void setFace(const FaceColours& face);
    // Its menu in the dark scheme's colours; none: the style's own.
    void setMenuScheme(const ColorScheme* dark);
    // With 显示本次 on, the sitting's count under the merit.
    void followSitting(Sitting& sitting);
    // The main window back in front; this one goes.
    void backToMain();

    WoodblockView* woodblock() const { return m_block; }
    QLabel* meritLabel() const { return m_merit; }
    // The current practice's name, hidden with one practice.
    QLabel* practiceLabel() const { return m_practice; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The language changed: the title and the merit line said again.
    void changeEvent(QEvent* event) override;

private:
    void showCredit();
    void savePlace();

    QWidget& m_mainWindow;
    KnockSession& m_session;
    PracticeBook& m_book;
    AppActions& m_actions;
    Settings& m_settings;
    Sitting* m_sitting = nullptr;
    WoodblockView* m_block;
    QLabel* m_practice;
    QLabel* m_merit;
    std::optional<ColorScheme> m_menuScheme;
    // A left press on the block, in global coordinates, until it knocks or moves the window.
    std::optional<QPoint> m_pressAt;
    QPoint m_windowAtPress;
    bool m_dragging = false;
};

} // namespace klb
