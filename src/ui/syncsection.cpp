/*
 * Shows the sync folder with buttons to choose and clear it, the computers known there and the
 * current problem. The buttons only write the setting; signals from the settings and the counts
 * then lead to refresh(), which reads everything back. The widgets therefore show what is stored,
 * not what was clicked.
 */
#include "syncsection.h"

#include "fonts.h"
#include "messages.h"
#include "settings.h"
#include "syncedcounts.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace klb {

namespace {

// Computers' and files' names end up in these labels, so plain text keeps them from being read as
// markup.
QLabel* wrapped()
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// An empty chooser means the system's folder dialog from dialogChooser(). The settings and the
// counts are held by reference and must outlive the section.
SyncSection::SyncSection(Settings& settings, SyncedCounts& counts, Chooser chooser, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_counts(counts)
    , m_chooser(chooser ? std::move(chooser) : dialogChooser())
    , m_folder(new QLineEdit)
    , m_choose(new QPushButton(tr("选择…")))
    , m_clear(new QPushButton(tr("清除")))
    , m_computers(wrapped())
    , m_problem(wrapped())
{
    setObjectName(QStringLiteral("syncSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    auto* heading = new QLabel(tr("同步"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Fonts::ui(14, QFont::Bold));
    column->addWidget(heading);

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(tr("同步文件夹"));
    label->setBuddy(m_folder);
    m_folder->setObjectName(QStringLiteral("folder"));
    m_folder->setReadOnly(true);
    m_folder->setPlaceholderText(tr("未设置（不同步）"));
    m_folder->setAccessibleName(tr("同步文件夹"));
    m_choose->setObjectName(QStringLiteral("chooseSyncFolder"));
    m_choose->setAccessibleName(tr("选择同步文件夹"));
    m_clear->setObjectName(QStringLiteral("clearSyncFolder"));
    m_clear->setAccessibleName(tr("清除同步文件夹"));
    for (QWidget* control :
         {static_cast<QWidget*>(m_folder), static_cast<QWidget*>(m_choose), static_cast<QWidget*>(m_clear)})
        control->setFocusPolicy(Qt::StrongFocus);
    row->addWidget(label);
    row->addWidget(m_folder, 1);
    column->addLayout(row);
    // The buttons on a line of their own: beside them the field had no room for its text in a narrow window.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_choose);
    buttons->addWidget(m_clear);
    column->addLayout(buttons);
    m_computers->setObjectName(QStringLiteral("syncComputers"));
    m_problem->setObjectName(QStringLiteral("syncProblem"));
    column->addWidget(m_computers);
    column->addWidget(m_problem);

    connect(m_choose, &QPushButton::clicked, this, [this] {
        // The answer may come after this call has returned. An empty folder is ignored, because
        // storing one would turn syncing off, which is the clear button's task.
        m_chooser(this, [this](const QString& folder) {
            if (!folder.isEmpty())
                m_settings.setSyncFolder(folder);
        });
    });
    connect(m_clear, &QPushButton::clicked, this, [this] { m_settings.setSyncFolder(QString()); });
    connect(&m_settings, &Settings::syncFolderChanged, this, &SyncSection::refresh);
    connect(&m_counts, &SyncedCounts::changed, this, &SyncSection::refresh);
    connect(&m_counts, &SyncedCounts::problemChanged, this, &SyncSection::refresh);
    refresh();
}

// open() returns at once, so the result comes through fileSelected; a cancelled dialog does not
// send it and chosen is never called. The dialog deletes itself when closed, and the connection
// ends with parent.
SyncSection::Chooser SyncSection::dialogChooser()
{
    return [](QWidget* parent, std::function<void(const QString&)> chosen) {
        auto* dialog = new QFileDialog(parent, tr("选择同步文件夹"));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QFileDialog::fileSelected, parent,
                [chosen = std::move(chosen)](const QString& folder) { chosen(folder); });
        dialog->open();
    };
}

void SyncSection::refresh()
{
    const QString folder = m_settings.syncFolder();
    m_folder->setText(folder);
    m_folder->setToolTip(folder);
    m_clear->setEnabled(!folder.isEmpty());

    std::vector<SyncedCounts::Computer> computers = m_counts.computers();
    // The self flags are swapped between the sides so that true sorts first, then names ascend. If
    // a is this computer and b is not, (false, a.name) is less than (true, b.name), and a leads.
    std::sort(computers.begin(), computers.end(),
              [](const auto& a, const auto& b) { return std::tie(b.self, a.name) < std::tie(a.self, b.name); });
    QStringList lines;
    for (const SyncedCounts::Computer& computer : computers) {
        // An invalid time, or one at or before the epoch, is shown as not yet written.
        const QString changed = computer.changed.isValid() && computer.changed.toMSecsSinceEpoch() > 0
                                    ? computer.changed.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                    : tr("尚未写入");
        // A computer without a name goes by its machine. Both values are filled in by one arg()
        // call, so a "%2" inside a name is left as it is.
        lines << (computer.self ? tr("%1（本机）· 最后更改 %2") : tr("%1 · 最后更改 %2"))
                     .arg(computer.name.isEmpty() ? computer.machine : computer.name, changed);
    }
    // One entry or none means there is no other computer to list.
    if (!folder.isEmpty() && computers.size() <= 1)
        lines << tr("文件夹中还没有其他电脑。");
    m_computers->setText(lines.join(u'\n'));
    m_computers->setVisible(!folder.isEmpty());

    const ErrorKind problem = m_counts.problem();
    const QString file = m_counts.problemFile();
    // The text below is set even without a problem, but the label is then hidden.
    m_problem->setVisible(problem != ErrorKind::none);
    m_problem->setText(file.isEmpty() ? tr("同步：%1").arg(Messages::of(problem))
                                      : tr("同步：%1 读不了（%2），已跳过").arg(file, Messages::of(problem)));
}

} // namespace klb
