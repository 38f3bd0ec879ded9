/*
 * Holds the latest refusal with its combination and words it for the user on demand. set() stores
 * the pair and emits changed(), after which text() gives the new sentence.
 */
#include "knockanywherestatus.h"

namespace klb {

KnockAnywhereStatus::KnockAnywhereStatus(QObject* parent)
    : QObject(parent)
{
}

QString KnockAnywhereStatus::text() const
{
    return textFor(m_refusal, m_combination);
}

QString KnockAnywhereStatus::textFor(Refusal refusal, const QString& combination)
{
    switch (refusal) {
    case Refusal::none:
        return {};
    case Refusal::unavailable:
        return tr("此桌面无法提供任意处叩击；可将说明中的 gdbus 命令设为桌面的快捷键。");
    case Refusal::unusable:
        return tr("%1 无法使用：需要修饰键加字母、数字、F 键或空格。").arg(combination);
    case Refusal::noSuchKey:
        return tr("键盘上没有 %1 的按键。").arg(combination);
    case Refusal::taken:
        return tr("%1 已被其他程序占用；它释放后将自动启用。").arg(combination);
    case Refusal::refused:
        return tr("桌面未允许 %1。").arg(combination);
    }
    // Reached only by a value outside the cases above.
    return {};
}

void KnockAnywhereStatus::set(Refusal refusal, const QString& combination)
{
    // Retries report the same pair again and again; without this check each would wake the
    // listeners.
    if (refusal == m_refusal && combination == m_combination)
        return;
    m_refusal = refusal;
    m_combination = combination;
    emit changed();
}

} // namespace klb
