#pragma once

#include "colorscheme.h"
#include "dialogcard.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace klb {

class DialogButton;

// A modal dialog drawn inside the window over a scrim. A click on the scrim
// or Escape dismisses it. Focus stays on its buttons: Tab and Shift+Tab go
// round them, and the first takes the focus when it opens.
class DialogOverlay final : public QWidget {
    Q_OBJECT

public:
    DialogOverlay(const ColorScheme& scheme, const QString& title, const QString& message, QWidget* parent = nullptr);

    // Buttons appear left to right in the order they are added. The action
    // decides whether the dialog closes.
    QPushButton* addButton(const QString& text, std::function<void()> action);
    // A check box under the message, in the focus ring ahead of the buttons.
    QCheckBox* addCheckBox(const QString& text);
    // Any other control (a name's field, what is wrong with it) under the message and the fields
    // before it; in the focus ring ahead of the buttons when it takes the focus.
    void addField(QWidget* field);

    // Redrawn in another scheme (the appearance changed while it was open).
    void setScheme(const ColorScheme& scheme);

    QString title() const;
    QString message() const;
    QWidget* card() const { return m_card; }
    bool isClosing() const { return m_closing; }
    // What had the focus before the dialog opened.
    QWidget* focusBefore() const { return m_focusBefore; }

    // Hides it and emits closed() once, as Escape or a click on the scrim do.
    void dismiss();

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void placeCard();
    int cardHeight(int width) const;

    ColorScheme m_scheme;
    DialogCard* m_card;
    QLabel* m_title;
    QLabel* m_message;
    // The message scrolls inside it when the window is too short for all of it.
    QScrollArea* m_messageArea;
    QString m_messageText;
    QHBoxLayout* m_buttons;
    QList<DialogButton*> m_buttonList;
    QList<QCheckBox*> m_checkBoxes;
    QList<QWidget*> m_fields;
    QPointer<QWidget> m_focusBefore;
    bool m_closing = false;
};

} // namespace klb
