#pragma once

#include "globalshortcut.h"

#include <QObject>
#include <QString>

namespace klb {

// What became of the knock from anywhere's combination, for 设置 to say beside the field: held, or
// refused and why. KnockAnywhere sets it; it outlives both.
class KnockAnywhereStatus final : public QObject {
    Q_OBJECT

public:
    using Refusal = GlobalShortcut::Refusal;

    explicit KnockAnywhereStatus(QObject* parent = nullptr);

    Refusal refusal() const { return m_refusal; }
    const QString& combination() const { return m_combination; }
    // The refusal in the window's words; empty while none.
    QString text() const;
    static QString textFor(Refusal refusal, const QString& combination);

    void set(Refusal refusal, const QString& combination);

signals:
    void changed();

private:
    Refusal m_refusal = Refusal::none;
    QString m_combination;
};

} // namespace klb
