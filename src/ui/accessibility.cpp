/*
 * Supplies Qt with accessible interfaces for the painted widgets and the application. install()
 * registers createInterface(), which picks an interface by class name or, failing that, by the
 * role setRole() left on the widget as a property. AccessibleControl then answers from the live
 * widget each time it is asked, so texts, states and roles need no copying. Returning null leaves
 * an object to Qt's own interfaces.
 */
#include "accessibility.h"

#include "announcer.h"
#include "dialogoverlay.h"
#include "navigator.h"
#include "noticeoverlay.h"
#include "woodblockview.h"

#include <QAbstractButton>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>

#include <functional>
#include <optional>

namespace klb {

namespace {

// The one link between setRole(), which writes it, and the factory and role(), which read it.
constexpr char roleProperty[] = "klbAccessibleRole";

// A widget with a given role, texts, and a press action when it has one.
class AccessibleControl final : public QAccessibleWidget {
public:
    using Text = std::function<QString()>;

    // An empty name or description function means that text() falls back to the widget. A press
    // function given here wins over the button's own click.
    AccessibleControl(QWidget* widget, QAccessible::Role role, Text name = {}, Text description = {},
                      std::function<void()> press = {})
        : QAccessibleWidget(widget, role)
        , m_name(std::move(name))
        , m_description(std::move(description))
        , m_press(std::move(press))
    {
        if (!m_press) {
            // Going through click() makes a screen reader's press run the same handlers as the
            // mouse.
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                m_press = [button] { button->click(); };
        }
    }

    // The role while the button is checkable.
    void setSwitchRole(QAccessible::Role role) { m_switchRole = role; }

    // The switch role comes first, then the property, then the role given at construction. The
    // property is read on each call, so a later setRole() shows although the interface already
    // exists.
    QAccessible::Role role() const override
    {
        auto* button = qobject_cast<QAbstractButton*>(widget());
        if (m_switchRole && button && button->isCheckable())
            return *m_switchRole;
        // A widget may change what it is, as an entry that becomes plain text.
        if (const QVariant set = widget()->property(roleProperty); set.isValid())
            return QAccessible::Role(set.toInt());
        return QAccessibleWidget::role();
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && m_name)
            return m_name();
        if (t == QAccessible::Description && m_description)
            return m_description();
        // Buttons without an accessible name speak their label, as the entries of the about screen
        // do. A name set on the widget is left to Qt's answer below.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (auto* button = qobject_cast<QAbstractButton*>(widget()))
                return button->text();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
            // Qt's widget state knows nothing of buttons, so these three are filled in by hand.
            s.checkable = button->isCheckable();
            s.checked = button->isChecked();
            s.pressed = button->isDown();
        }
        // Asks the virtual role(), so an entry turned into static text stops being reported as a
        // link.
        if (role() == QAccessible::Link)
            s.linked = true;
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (m_press)
            names.prepend(pressAction());
        // Position 1 is valid because the press action has just been put at 0. A focusable switch
        // lists press, toggle and then Qt's focus action.
        if (m_press && state().checkable)
            names.insert(1, toggleAction());
        return names;
    }

    void doAction(const QString& action) override
    {
        // Toggle shares the press function, since a click is what flips a checkable button. When
        // the widget is disabled or has no press function, Qt's handler gets the action.
        if ((action == pressAction() || (action == toggleAction() && state().checkable)) && m_press &&
            widget()->isEnabled())
            m_press();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    Text m_name;
    Text m_description;
    std::function<void()> m_press;
    std::optional<QAccessible::Role> m_switchRole;
};

// Named as the user knows it, not by the name its files go under.
class NamedApplication final : public QAccessibleApplication {
public:
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && !QGuiApplication::applicationDisplayName().isEmpty())
            return QGuiApplication::applicationDisplayName();
        return QAccessibleApplication::text(t);
    }
};

// Qt calls this with the object's class name and then with those of its base classes until an
// interface is returned. The name thus comes from the object's own meta-object, which is what the
// static casts below rely on.
QAccessibleInterface* createInterface(const QString& className, QObject* object)
{
    // For an application class derived from QApplication, null on the first name lets Qt go on to
    // the base name, which matches.
    if (object == qApp)
        return className == u"QApplication" ? new NamedApplication : nullptr;
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == u"klb::Navigator")
        return new AccessibleControl(widget, QAccessible::Window);
    if (className == u"klb::DialogOverlay") {
        auto* dialog = static_cast<DialogOverlay*>(widget);
        return new AccessibleControl(
            widget, QAccessible::Dialog, [dialog] { return dialog->title(); }, [dialog] { return dialog->message(); });
    }
    if (className == u"klb::NoticeOverlay") {
        auto* notice = static_cast<NoticeOverlay*>(widget);
        return new AccessibleControl(widget, QAccessible::Notification, [notice] { return notice->spokenText(); });
    }
    if (className == u"klb::Announcer") {
        auto* announcer = static_cast<Announcer*>(widget);
        return new AccessibleControl(widget, QAccessible::Notification, [announcer] { return announcer->text(); });
    }
    if (className == u"klb::WoodblockView") {
        auto* block = static_cast<WoodblockView*>(widget);
        // A press through assistive technology knocks directly, as this widget is given its own
        // press function.
        return new AccessibleControl(widget, QAccessible::Button, {}, {}, [block] { block->knock(); });
    }
    // Qt's bridge here has no toggle-button role, and a screen reader speaks the state of a check box only.
    if (className == u"klb::IconButton") {
        // Reads as a plain button until it is checkable, and as a check box from then on.
        auto* control = new AccessibleControl(widget, QAccessible::Button);
        control->setSwitchRole(QAccessible::CheckBox);
        return control;
    }
    // Last, so that the classes named above keep their own texts and actions. Null here also sends
    // ordinary widgets back to Qt.
    if (const QVariant role = widget->property(roleProperty); role.isValid())
        return new AccessibleControl(widget, QAccessible::Role(role.toInt()));
    return nullptr;
}

} // namespace

void Accessibility::install()
{
    QAccessible::installFactory(&createInterface);
}

void Accessibility::setRole(QWidget* widget, QAccessible::Role role)
{
    // Best set before the first interface is requested: without the property the factory may
    // decline, and Qt keeps the interface it then makes.
    widget->setProperty(roleProperty, int(role));
}

} // namespace klb
