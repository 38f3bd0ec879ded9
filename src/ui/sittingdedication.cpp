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

namespace {

// The default of [sitting] dedicationText, where the catalogue finds it (tst_sittingviews checks that the two
// agree); on one line, as tst_translatable reads a call.
// clang-format off
const char* const defaultText = QT_TRANSLATE_NOOP("klb::SittingDedication", "愿以此功德，庄严佛净土。上报四重恩，下济三途苦。若有见闻者，悉发菩提心。尽此一报身，同生极乐国。");
// clang-format on

} // namespace

QString SittingDedication::text(const Settings& settings)
{
    const QString kept = settings.dedicationText();
    return kept == QString::fromUtf8(defaultText) ? tr(defaultText) : kept;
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
    auto* dialog = new DialogOverlay(m_navigator.scheme(), tr("回向"), message(text(m_settings), summary));
    dialog->setObjectName(QStringLiteral("dedicationDialog"));
    dialog->addButton(tr("圆满"), [dialog] { dialog->dismiss(); });
    m_navigator.showDialog(dialog);
}

} // namespace klb
