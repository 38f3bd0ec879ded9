/*
 * Gives each use of a sound a row of name, current choice and three buttons, and carries a picked
 * file through its check. take() marks the row busy and hands the path to SoundFiles; the answer
 * arrives in taken(), which either stores the kept copy's name in the settings or shows a notice
 * with the reason. refresh() redraws all rows from the settings and the rows' own flags, so code
 * that changes a flag calls it afterwards. Players are made on first use and stay with their row.
 */
#include "soundfilessection.h"

#include "messages.h"
#include "navigator.h"
#include "settings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace klb {

SoundFilesSection::SoundFilesSection(Navigator& navigator, Settings& settings, SoundFiles& files,
                                     SoundPlayerFactory sounds, QWidget* parent)
    : QWidget(parent)
    , m_navigator(navigator)
    , m_settings(settings)
    , m_files(files)
    , m_sounds(std::move(sounds))
{
    setObjectName(QStringLiteral("soundFiles"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The rows must exist before refresh() below, which writes to their labels and buttons.
    for (const SoundUse use : uses)
        addRow(use);
    connect(&m_files, &SoundFiles::taken, this, &SoundFilesSection::taken);
    connect(&m_settings, &Settings::knockFileChanged, this, &SoundFilesSection::refresh);
    connect(&m_settings, &Settings::chantFileChanged, this, &SoundFilesSection::refresh);
    connect(&m_settings, &Settings::bellFileChanged, this, &SoundFilesSection::refresh);
    refresh();
}

SoundFilesSection::~SoundFilesSection() = default;

QString SoundFilesSection::label(SoundUse use)
{
    switch (use) {
    case SoundUse::knock:
        return tr("叩击声");
    case SoundUse::chant:
        return tr("诵经");
    case SoundUse::bell:
        break;
    }
    return tr("圆满铃声");
}

QString SoundFilesSection::reason(SoundUse use, const SoundVerdict& verdict)
{
    switch (verdict.problem) {
    case SoundProblem::tooBig:
        return Messages::text(Message::soundTooBig);
    case SoundProblem::tooLong:
        return Messages::text(Message::soundTooLong);
    case SoundProblem::tooLongForUse:
        // The limit depends on the use, and so does the wording: knock and bell have their own
        // messages, while the chant shares the general one for length.
        return Messages::text(use == SoundUse::knock  ? Message::soundKnockTooLong
                              : use == SoundUse::bell ? Message::soundBellTooLong
                                                      : Message::soundTooLong);
    case SoundProblem::notAudio:
        return Messages::text(Message::soundNotAudio);
    case SoundProblem::unreadable:
        // A verdict can carry no error kind; it is then worded as ErrorKind::other, so the reason
        // still says something.
        return Messages::of(verdict.kind == ErrorKind::none ? ErrorKind::other : verdict.kind);
    case SoundProblem::notKept:
        return Messages::text(Message::soundNotKept)
            .arg(Messages::of(verdict.kind == ErrorKind::none ? ErrorKind::other : verdict.kind));
    case SoundProblem::none:
        break;
    }
    return {};
}

void SoundFilesSection::addRow(SoundUse use)
{
    Row& r = row(use);
    const QString name = label(use);
    const QString key = SoundFiles::useName(use);
    auto* title = new QLabel(name);
    title->setTextFormat(Qt::PlainText);
    r.choice = new QLabel;
    r.choice->setObjectName(key + QStringLiteral("FileChoice"));
    r.choice->setTextFormat(Qt::PlainText);
    // A long file name wraps inside the window, never cut.
    r.choice->setWordWrap(true);
    r.choice->setTextInteractionFlags(Qt::NoTextInteraction);
    auto* line = new QHBoxLayout;
    line->addWidget(title);
    line->addWidget(r.choice, 1);

    const auto button = [this](const QString& text, const QString& objectName, const QString& accessible) {
        auto* b = new QPushButton(text);
        b->setObjectName(objectName);
        b->setAccessibleName(accessible);
        b->setFocusPolicy(Qt::StrongFocus);
        // Inside a dialog a push button is an auto-default one unless told otherwise, and Enter
        // could then press it.
        b->setAutoDefault(false);
        return b;
    };
    r.pick = button(tr("选择文件…"), key + QStringLiteral("FilePick"), tr("为%1选择文件").arg(name));
    r.reset = button(tr("恢复默认"), key + QStringLiteral("FileReset"), tr("%1恢复默认").arg(name));
    r.preview = button(tr("试听"), key + QStringLiteral("FilePreview"), tr("试听%1").arg(name));
    connect(r.pick, &QPushButton::clicked, this, [this, use] { pick(use); });
    connect(r.reset, &QPushButton::clicked, this, [this, use] {
        // Stopped first, so a looping chant does not go on with the file being given up.
        stopPreview(use);
        SoundFiles::choose(m_settings, use, {});
    });
    connect(r.preview, &QPushButton::clicked, this, [this, use] { preview(use); });
    auto* buttons = new QHBoxLayout;
    buttons->addSpacing(24);
    buttons->addWidget(r.pick);
    buttons->addWidget(r.reset);
    buttons->addWidget(r.preview);
    buttons->addStretch(1);

    auto* column = static_cast<QVBoxLayout*>(layout());
    column->addLayout(line);
    column->addLayout(buttons);
}

void SoundFilesSection::pick(SoundUse use)
{
    // Starts in the folder of the last pick, then the music folder, then home. Each is tested on
    // disk, as a remembered folder may have been removed or unmounted since.
    QString folder = m_lastFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString path =
        QFileDialog::getOpenFileName(this, tr("选择%1文件").arg(label(use)), folder,
                                     tr("声音文件 (*.mp3 *.wav *.flac *.ogg *.oga *.opus);;所有文件 (*)"));
    // An empty path means the dialog was cancelled; the remembered folder stays as it was.
    if (path.isEmpty())
        return;
    m_lastFolder = QFileInfo(path).absolutePath();
    take(use, path);
}

void SoundFilesSection::take(SoundUse use, const QString& path)
{
    Row& r = row(use);
    // One check at a time for each use: a second file is dropped here, not queued, while the other
    // rows can still start theirs.
    if (r.busy)
        return;
    // Set before the file is handed over, because taken() ignores an answer for a row that is not
    // busy.
    r.busy = true;
    refresh();
    m_files.take(use, path);
}

void SoundFilesSection::taken(SoundUse use, const QString& path, const SoundVerdict& verdict)
{
    Q_UNUSED(path);
    Row& r = row(use);
    // Another screen's question, or one from before this screen was made.
    if (!r.busy)
        return;
    // Cleared before the choice is stored, since the settings' change signal runs refresh(), which
    // would still show the check as going on.
    r.busy = false;
    if (verdict.ok()) {
        stopPreview(use);
        SoundFiles::choose(m_settings, use, verdict.kept);
        m_navigator.showNotice(
            Messages::text(Message::soundTaken).arg(label(use), SoundFiles::shownName(verdict.kept)));
    } else {
        m_navigator.showNotice(Messages::text(Message::soundRefused).arg(reason(use, verdict)));
    }
    refresh();
}

// For the chant the button is a switch between playing and stopped. Knock and bell never set
// previewing, so each click on theirs starts the sound again.
void SoundFilesSection::preview(SoundUse use)
{
    Row& r = row(use);
    if (r.previewing) {
        stopPreview(use);
        return;
    }
    if (!m_sounds)
        return;
    if (!r.player) {
        r.player = m_sounds();
        // The chant plays round and round until stopped: played once whole, ten minutes would be held decoded.
        r.player->setLooping(use == SoundUse::chant);
    }
    // The source and volume are set at each start, not when the player is made, so a file or
    // volume changed since the last preview is heard. The bell goes by the knock's volume.
    r.player->setSource(SoundFiles::sourceOf(m_settings, use));
    r.player->setVolume(use == SoundUse::chant ? m_settings.chantVolume() : m_settings.knockVolume());
    r.player->play();
    r.previewing = use == SoundUse::chant;
    refresh();
}

void SoundFilesSection::stopPreview(SoundUse use)
{
    Row& r = row(use);
    // Also makes this a no-op for knock and bell, whose previews play to their end.
    if (!r.previewing)
        return;
    r.previewing = false;
    if (r.player)
        r.player->stop();
    refresh();
}

void SoundFilesSection::hideEvent(QHideEvent* event)
{
    // The chant loops and its stop button is about to vanish, so it would otherwise play on with
    // the section hidden.
    stopPreview(SoundUse::chant);
    QWidget::hideEvent(event);
}

void SoundFilesSection::refresh()
{
    for (const SoundUse use : uses) {
        Row& r = row(use);
        const QString kept = SoundFiles::chosen(m_settings, use);
        // A check in progress outranks the stored choice, though the old sound stays in force
        // until the verdict.
        const QString shown = r.busy           ? tr("正在检查所选文件…")
                              : kept.isEmpty() ? tr("默认")
                                               : SoundFiles::shownName(kept);
        r.choice->setText(shown);
        r.choice->setAccessibleName(label(use) + QStringLiteral("：") + shown);
        // 选择文件… stays where the focus is while a file is checked; a second pick waits for the first.
        r.reset->setEnabled(!kept.isEmpty());
        r.preview->setText(r.previewing ? tr("停止试听") : tr("试听"));
        r.preview->setAccessibleName(r.previewing ? tr("停止试听%1").arg(label(use)) : tr("试听%1").arg(label(use)));
    }
}

} // namespace klb
