#pragma once

#include <QObject>

namespace klb {

class Navigator;
class Settings;
class Sitting;
struct SittingSummary;

// 回向: with it on, a sitting ended by 结束本次 (menu, tray, the bus) shows the dedication and the
// sitting's figures in the window's dialog.
class SittingDedication final : public QObject {
    Q_OBJECT

public:
    SittingDedication(Navigator& navigator, Sitting& sitting, Settings& settings, QObject* parent = nullptr);

    // The dialog's message: the dedication, then the sitting's figures.
    static QString message(const QString& dedication, const SittingSummary& summary);
    // The dedication as it is shown: the default in the language of the texts, the user's own as written.
    static QString text(const Settings& settings);

private:
    void ended(const SittingSummary& summary, bool byUser);

    Navigator& m_navigator;
    Settings& m_settings;
};

} // namespace klb
