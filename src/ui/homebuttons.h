#pragma once

#include "facecolours.h"

#include <QWidget>

namespace klb {

class IconButton;

// The knock screen's row of buttons in its lower right corner: reset,
// auto-knock, sound and about, with their Chinese names and switch tips.
class HomeButtons final : public QWidget {
    Q_OBJECT

public:
    explicit HomeButtons(QWidget* parent);

    void setSoundOn(bool on);
    void setFace(const FaceColours& face);
    void setAutoKnockOn(bool on);
    // Whether the auto-knock button shows its state to the eye; otherwise the notices alone say it.
    void setAutoKnockStateShown(bool shown);
    // In the corner of the parent, above what lies there.
    void place();
    // Left to right, the order Tab takes them in.
    QList<QWidget*> buttons() const;

signals:
    void resetClicked();
    void autoKnockClicked();
    void soundClicked();
    void aboutClicked();

private:
    IconButton* m_reset;
    IconButton* m_autoKnock;
    IconButton* m_sound;
    IconButton* m_about;
};

} // namespace klb
