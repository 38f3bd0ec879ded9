#pragma once

#include "colorscheme.h"
#include "meritstore.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace klb {

class SyncedCounts;

// Says in the window what the console says about the store: that the saved
// merit could not be read, or that knocks are not being kept. Hidden while
// all is well, so the screen looks as it always does.
class StoreBanner final : public QWidget {
    Q_OBJECT

public:
    using SchemeSource = std::function<const ColorScheme&()>;

    // The scheme is asked for only when the banner first shows.
    StoreBanner(SchemeSource scheme, MeritStore& store, QWidget* parent = nullptr);
    ~StoreBanner() override;

    QString message() const;
    // The practice record cannot write either: knocks are counted but not kept.
    void setRecordNotSaving(bool notSaving);
    // The scheme changed: asked for again where the banner has been shown.
    void refreshScheme();
    // What the sync folder could not do, once each time it changes; "" when all is well there.
    void setSyncProblem(const QString& text);
    void followSync(SyncedCounts& counts);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void applyScheme();
    void startAfresh();
    void dismiss();

    SchemeSource m_scheme;
    MeritStore& m_store;
    QRgb m_background = 0;
    QLabel* m_message;
    QPushButton* m_startAfresh;
    QPushButton* m_dismiss;
    bool m_dismissed = false;
    bool m_recordNotSaving = false;
    QString m_syncProblem;
};

} // namespace klb
