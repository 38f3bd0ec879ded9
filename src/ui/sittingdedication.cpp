#include "sittingdedication.h"

#include "dialogoverlay.h"
#include "navigator.h"
#include "settings.h"
#include "sitting.h"
#include "sittingline.h"

namespace klb {

SittingDedication::SittingDedication(Navigator& navigator, Sitting& sitting, Settings& settings, QObject* parent)
    : QObject(parent)
    , m_navigator(navigator)
    , m_settings(settings)
{
    connect(&sitting, &Sitting::ended, this, &SittingDedication::ended);
}

QString SittingDedication::message(const QString& dedication, const SittingSummary& summary)
{
    return dedication + QStringLiteral("\n\n") + SittingLine::line(summary.knocks, summary.length);
}

void SittingDedication::ended(const SittingSummary& summary, bool byUser)
{
    if (!byUser || !m_settings.dedication())
        return;
    // One dedication at a time: an earlier one still open gives way.
    if (DialogOverlay* open = m_navigator.currentDialog(); open && open->objectName() == u"dedicationDialog")
        open->dismiss();
    auto* dialog = new DialogOverlay(m_navigator.scheme(), tr("回向"), message(m_settings.dedicationText(), summary));
    dialog->setObjectName(QStringLiteral("dedicationDialog"));
    dialog->addButton(tr("圆满"), [dialog] { dialog->dismiss(); });
    m_navigator.showDialog(dialog);
}

} // namespace klb
