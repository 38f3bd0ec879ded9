#pragma once

#include "colorscheme.h"
#include "facecolours.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;

namespace klb {

class CurrentScheme;
class DialogOverlay;
class NoticeOverlay;

// The window's content: a stack of screens addressed by route name, with
// modal dialogs and transient notices drawn over the top screen. Covered
// screens are only hidden, so they keep their state, timers and sounds.
// When the language changes, every screen is built again from its route, in
// the same order, the focus and the scroll where they were.
class Navigator final : public QWidget {
    Q_OBJECT

public:
    using Route = std::function<QWidget*(Navigator&)>;
    using SchemeSource = std::function<ColorScheme()>;

    // The scheme is derived when a dialog or notice first needs it, not
    // before the first frame.
    explicit Navigator(SchemeSource scheme, QWidget* parent = nullptr);
    ~Navigator() override;

    // The reference stays valid and follows a change of scheme.
    const ColorScheme& scheme() const;
    FaceColours face() const;
    bool isDark() const;
    // From now on the scheme is current's, and each change of it is announced by schemeChanged().
    void follow(CurrentScheme& current);
    // Calls apply with the scheme now and after each change, while context lives.
    void applyScheme(QObject* context, const std::function<void(const ColorScheme&)>& apply);
    // Calls apply with the face now and after each change, while context lives.
    void applyFace(QObject* context, const std::function<void(const FaceColours&)>& apply);

    void addRoute(const QString& name, Route route);
    // The window's title, asked again when the language changes.
    void setTitle(std::function<QString()> title);
    void pushNamed(const QString& name);
    // Closes the top entry: a dialog if one is open, else the top screen
    // (the first screen stays).
    void pop();

    // Takes ownership; the dialog is on the stack until it closes.
    void showDialog(DialogOverlay* dialog);
    void showNotice(const QString& text);
    // With a button that runs run, for ms.
    void showNotice(const QString& text, const QString& action, std::function<void()> run, int ms);

    QWidget* currentScreen() const;
    DialogOverlay* currentDialog() const;
    // Null until the first notice.
    NoticeOverlay* notice() const { return m_notice; }
    int screenCount() const { return int(m_screens.size()); }

signals:
    void schemeChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Escape, the Back key and Alt+Left that no widget of a screen took: back to the screen below.
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layoutEntries();
    void dialogClosed(DialogOverlay* dialog);
    void showTop();
    void rebuildScreens();

    SchemeSource m_schemeSource;
    mutable std::optional<ColorScheme> m_scheme;
    CurrentScheme* m_current = nullptr;
    QHash<QString, Route> m_routes;
    std::vector<QPointer<QWidget>> m_screens;
    std::vector<QString> m_screenRoutes; // each screen's route, for building it again
    std::function<QString()> m_title;
    bool m_rebuildPending = false;
    std::vector<QPointer<DialogOverlay>> m_dialogs;
    NoticeOverlay* m_notice = nullptr;
};

} // namespace klb
