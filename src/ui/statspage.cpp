/*
 * Builds a scrolling page of statistics and keeps it in step with the practice record. The
 * constructor lays out the widgets; from then on refresh() is the one place that reads the tally,
 * the merit, the goal and the store's health and passes them on. Changes of the record reach
 * refresh() through a short timer, while an import, a new goal, a chosen practice, a restored
 * backup or a new day call it directly. Practices, backups and sittings come later through
 * setters, which insert into the column and so depend on its order.
 */
#include "statspage.h"

#include "backbutton.h"
#include "backuplist.h"
#include "barchartview.h"
#include "csvtransfer.h"
#include "dialogoverlay.h"
#include "fonts.h"
#include "grouped.h"
#include "heatmapview.h"
#include "messages.h"
#include "navigator.h"
#include "practicebook.h"
#include "practicechoice.h"
#include "practicerecord.h"
#include "recordstats.h"
#include "scrolledbody.h"
#include "settings.h"
#include "sittinglist.h"
#include "statsfigures.h"
#include "tonalbutton.h"
#include "tonelabel.h"
#include "topbar.h"
#include "urlopener.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace klb {

// The navigator and the record are held by reference and must outlive the page. settings may be
// null: a goal can then come only from a practice, and setSittings() does nothing.
StatsPage::StatsPage(Navigator& navigator, PracticeRecord& record, Merit merit, UserFiles& files, Settings* settings,
                     QWidget* parent)
    : QWidget(parent)
    , m_navigator(navigator)
    , m_record(record)
    , m_merit(std::move(merit))
    , m_settings(settings)
    , m_dayTimer(this)
    , m_body(new QWidget)
    , m_transfer(new CsvTransfer(navigator, record, files, this))
{
    setObjectName(QStringLiteral("statsPage"));
    setFocusPolicy(Qt::StrongFocus);
    const ColorScheme& scheme = navigator.scheme();

    auto* topBar = new TopBar(tr("功德记录"), this);
    auto* back = new BackButton(topBar);
    topBar->setLeading(back);
    connect(back, &QAbstractButton::clicked, this, [this] { m_navigator.pop(); });
    m_body->setObjectName(QStringLiteral("statsBody"));
    // addSection() and the setters cast m_body->layout() to QVBoxLayout without a check, so this
    // column has to remain the body's own layout.
    QVBoxLayout* column = ScrolledBody::install(this, topBar, m_body, navigator);

    addProblem(column);
    addGoal(column);
    m_figures = new StatsFigures(scheme);
    navigator.applyScheme(m_figures, [this](const ColorScheme& now) { m_figures->paint(now); });
    column->addWidget(m_figures);
    m_heatmap = new HeatmapView(scheme);
    m_lastDays = new BarChartView(scheme, BarChartView::Span::lastThirtyDays);
    m_hours = new BarChartView(scheme, BarChartView::Span::hoursOfDay);
    // The charts hold the navigator's scheme, which changes in place.
    for (QWidget* chart : std::initializer_list<QWidget*>{m_heatmap, m_lastDays, m_hours})
        connect(&navigator, &Navigator::schemeChanged, chart, qOverload<>(&QWidget::update));
    addSection(tr("近一年"), m_heatmap,
               ToneLabel::make(m_navigator, {}, 12, &ColorScheme::onSurfaceVariant, "heatmapCaption"));
    addSection(tr("近 30 天"), m_lastDays,
               ToneLabel::make(m_navigator, {}, 12, &ColorScheme::onSurfaceVariant, "lastDaysCaption"));
    addSection(tr("24 小时分布"), m_hours,
               ToneLabel::make(m_navigator, {}, 12, &ColorScheme::onSurfaceVariant, "hoursCaption"));
    addButtons(column);
    // setBackupShelf() inserts just before the last item, so this stretch has to stay at the end
    // of the column.
    column->addStretch(1);
    connect(m_transfer, &CsvTransfer::imported, this, &StatsPage::refresh);

    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(refreshPeriod);
    connect(&m_refreshTimer, &QTimer::timeout, this, &StatsPage::refresh);
    const auto later = [this] {
        // A running timer is left alone rather than restarted. Knocks at 0, 100 and 200 ms thus
        // give one refresh at about 250 ms; restarting on each would put the refresh off for as
        // long as the knocks keep coming.
        if (!m_refreshTimer.isActive())
            m_refreshTimer.start();
    };
    connect(&m_record, &PracticeRecord::changed, this, later);
    connect(&m_record, &PracticeRecord::healthChanged, this, later);
    m_dayTimer.setObjectName(QStringLiteral("dayTimer"));
    m_dayTimer.setInterval(std::chrono::seconds(20));
    // The day is compared every 20 seconds, so the page may turn over that much after midnight.
    // Ticks within the same day cost no refresh.
    connect(&m_dayTimer, &QTimer::timeout, this, [this] {
        if (m_record.today() != m_shownDay)
            refresh();
    });
    m_dayTimer.start();
    refresh();
}

void StatsPage::addProblem(QVBoxLayout* column)
{
    m_problem = ToneLabel::make(m_navigator, {}, 13, &ColorScheme::onErrorContainer, QStringLiteral("recordProblem"));
    m_problem->setAutoFillBackground(true);
    // Starts from the label's present palette, so that only the Window role changes and the text
    // keeps its colour. That role is what setAutoFillBackground() paints with.
    m_navigator.applyScheme(m_problem, [this](const ColorScheme& scheme) {
        QPalette problemPalette = m_problem->palette();
        problemPalette.setColor(QPalette::Window, QColor(scheme.errorContainer));
        m_problem->setPalette(problemPalette);
    });
    m_problem->setContentsMargins(10, 8, 10, 8);
    column->addWidget(m_problem);
    m_startNew = TonalButton::make(m_navigator, tr("保留旧记录副本并新建记录"), QStringLiteral("startNewButton"),
                                   &ColorScheme::onSecondaryContainer);
    connect(m_startNew, &QPushButton::clicked, this, [this] { m_record.setAsideAndStartNew(); });
    column->addWidget(m_startNew, 0, Qt::AlignLeft);
}

// Makes the line and the bar whether or not there is a goal; refresh() decides whether they show.
void StatsPage::addGoal(QVBoxLayout* column)
{
    m_goalLine = ToneLabel::make(m_navigator, {}, 14, &ColorScheme::onBackground, QStringLiteral("goalLine"));
    m_goalLine->setFont(Fonts::ui(14, QFont::Bold));
    m_goalBar = new QProgressBar;
    m_goalBar->setObjectName(QStringLiteral("goalBar"));
    m_goalBar->setAccessibleName(tr("今日目标"));
    m_goalBar->setTextVisible(false);
    // The 4 px radius in the style sheet below is half of this height, which makes the ends round.
    // Change the two together.
    m_goalBar->setFixedHeight(8);
    m_navigator.applyScheme(m_goalBar, [this](const ColorScheme& scheme) {
        m_goalBar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                                                " QProgressBar::chunk { background: %2; border-radius: 4px; }")
                                     .arg(QColor(scheme.surfaceVariant).name(), QColor(scheme.primary).name()));
    });
    column->addWidget(m_goalLine);
    column->addWidget(m_goalBar);
    if (m_settings)
        connect(m_settings, &Settings::dailyGoalChanged, this, &StatsPage::refresh);
}

void StatsPage::addButtons(QVBoxLayout* column)
{
    // Two rows, so that they fit the window's 400 px: what goes out and comes in, with the reset at the
    // far end; then what restores and where the files are. Made in that order, which is also Tab's.
    auto* exportButton = TonalButton::make(m_navigator, tr("导出 CSV"), QStringLiteral("exportButton"),
                                           &ColorScheme::onSecondaryContainer);
    auto* importButton = TonalButton::make(m_navigator, tr("导入 CSV"), QStringLiteral("importButton"),
                                           &ColorScheme::onSecondaryContainer);
    auto* clearButton =
        TonalButton::make(m_navigator, tr("清除记录"), QStringLiteral("clearButton"), &ColorScheme::error);
    connect(exportButton, &QPushButton::clicked, m_transfer, &CsvTransfer::exportCsv);
    connect(importButton, &QPushButton::clicked, m_transfer, &CsvTransfer::importCsv);
    connect(clearButton, &QPushButton::clicked, this, &StatsPage::openClearDialog);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(exportButton);
    fileRow->addWidget(importButton);
    fileRow->addStretch(1);
    fileRow->addWidget(clearButton);
    column->addLayout(fileRow);
    m_restoreButton = TonalButton::make(m_navigator, tr("从备份恢复"), QStringLiteral("restoreButton"),
                                        &ColorScheme::onSecondaryContainer);
    // This button and the next stay hidden until setBackupShelf() and setDataFolderOpener() give
    // them something to do.
    m_restoreButton->hide();
    m_openFolder = TonalButton::make(m_navigator, tr("打开数据文件夹"), QStringLiteral("openFolderButton"),
                                     &ColorScheme::onSecondaryContainer);
    m_openFolder->hide();
    connect(m_openFolder, &QPushButton::clicked, this, [this] {
        // absolutePath() leaves out the file's name: for /data/record.x it gives /data. The path
        // is read at each click, not kept.
        if (m_urls)
            m_urls->open(QUrl::fromLocalFile(QFileInfo(m_record.filePath()).absolutePath()));
    });
    auto* backupRow = new QHBoxLayout;
    backupRow->addWidget(m_restoreButton);
    backupRow->addWidget(m_openFolder);
    backupRow->addStretch(1);
    column->addLayout(backupRow);
}

// Appends to the end of the column, so the order of the calls is the order on the page. chart must
// be a ChartView, since the cast below is unchecked.
void StatsPage::addSection(const QString& title, QWidget* chart, QLabel* caption)
{
    auto* column = static_cast<QVBoxLayout*>(m_body->layout());
    QLabel* heading = ToneLabel::make(m_navigator, title, 14, &ColorScheme::onBackground);
    heading->setFont(Fonts::ui(14, QFont::Bold));
    column->addSpacing(6);
    column->addWidget(heading);
    column->addWidget(chart);
    column->addWidget(caption);
    // Connected before the constructor's first refresh(), so the caption, which starts empty, can
    // take its text from the first setRecord() on.
    connect(static_cast<ChartView*>(chart), &ChartView::currentChanged, caption, &QLabel::setText);
}

// Only the first call counts. The book is kept by pointer and must outlive the page.
void StatsPage::setPractices(PracticeBook& book, MeritOf meritOf)
{
    if (m_choice)
        return;
    m_book = &book;
    m_meritOf = std::move(meritOf);
    m_choice = new PracticeChoice(book);
    // Its name for a screen reader, which reads a combo box's own name as its current item.
    auto* label = new QLabel(tr("功课"), m_body);
    label->setBuddy(m_choice);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_choice);
    row->addStretch(1);
    // Index 0 puts the choice above the problem and the goal. This moves every later item down by
    // one, which is why the other setters look their place up instead of using a fixed index.
    static_cast<QVBoxLayout*>(m_body->layout())->insertLayout(0, row);
    const auto labelShown = [label, &book] { label->setVisible(!book.isSingle()); };
    connect(&book, &PracticeBook::listChanged, label, labelShown);
    labelShown();
    connect(m_choice, &PracticeChoice::chosen, this, &StatsPage::refresh);
    // The transfer gets a function rather than an id, so it can ask for the practice chosen at
    // that moment.
    m_transfer->setPractices(book, [choice = m_choice] { return choice->chosenId(); });
    // A new name, goal or practice shows at once.
    connect(&book, &PracticeBook::listChanged, this, &StatsPage::refresh);
    refresh();
}

// Reads everything anew and sets every widget from it, so it can be called at any time once the
// constructor has made them.
void StatsPage::refresh()
{
    ++m_refreshCount;
    // True only after setPractices(), which sets m_choice before it refreshes, so m_choice is not
    // null where this holds.
    const bool several = m_book && !m_book->isSingle();
    // One practice: the whole record, as it has always been.
    const QString chosen = several ? m_choice->chosenId() : QString();
    const RecordTally& tally = chosen.isEmpty() ? m_record.tally() : m_record.tallyOf(chosen);
    // The day is read once and shared, so the figures, the charts and m_shownDay agree even if
    // midnight passes during the refresh.
    const QDate today = m_record.today();
    m_shownDay = today;
    // With several practices the merit is asked for by id, an empty one meaning their sum.
    // Otherwise m_merit answers, and an empty function gives 0.
    const qint64 merit = several && m_meritOf ? m_meritOf(chosen) : m_merit ? m_merit() : 0;
    m_figures->setFigures(RecordStats::of(tally, today), merit);
    m_heatmap->setRecord(tally, today);
    m_lastDays->setRecord(tally, today);
    m_hours->setRecord(tally, today, m_record.currentHour());
    // A goal is a practice's: none for 全部 of several.
    const Practice* practice = !m_book ? nullptr : several ? m_book->find(chosen) : &m_book->current();
    // The goal from the settings is the default, and a practice's own goal of 0 or more replaces
    // it. With 1000 in the settings, a practice at -1 shows 1000, one at 300 shows 300, and one at
    // 0 hides the goal.
    int goal = m_settings && (!several || practice) ? m_settings->dailyGoal() : 0;
    if (practice && practice->dailyGoal >= 0)
        goal = practice->dailyGoal;
    m_goalLine->setVisible(goal > 0);
    m_goalBar->setVisible(goal > 0);
    if (goal > 0) {
        // Knocks are counted in 64 bits and limited to the goal before the cast to int, so the
        // value always fits: 1500 knocks towards 1000 set the bar to 1000.
        const qint64 knocks = tally.on(today);
        m_goalLine->setText(tr("今日 %1 / %2").arg(grouped(knocks), grouped(goal)));
        m_goalBar->setRange(0, goal);
        // Counting goes on past the goal; the bar stays full.
        m_goalBar->setValue(int(std::min<qint64>(knocks, goal)));
    }

    // When all is well the old text stays in the hidden label. Only an unreadable record offers
    // the button to start a new one; a failed write gives the message alone.
    const StoreHealth health = m_record.health();
    if (health == StoreHealth::cannotRead)
        m_problem->setText(Messages::text(Message::recordUnreadable).arg(Messages::of(m_record.problem())));
    else if (health == StoreHealth::cannotWrite)
        m_problem->setText(Messages::text(Message::recordUnsaved).arg(Messages::of(m_record.problem())));
    m_problem->setVisible(health != StoreHealth::ok);
    m_startNew->setVisible(health == StoreHealth::cannotRead);
}

void StatsPage::openClearDialog()
{
    auto* dialog = new DialogOverlay(m_navigator.scheme(), tr("清除记录"), tr("确定要清除全部功德记录吗?"));
    dialog->setObjectName(QStringLiteral("clearDialog"));
    dialog->addButton(tr("取消"), [dialog] { dialog->dismiss(); });
    // clear() gets no practice id, so the choice at the top plays no part in it. Refreshing here,
    // rather than waiting for the timer, brings the page up to date before the dialog goes.
    dialog->addButton(tr("确定"), [this, dialog] {
        m_record.clear();
        refresh();
        dialog->dismiss();
    });
    m_navigator.showDialog(dialog);
}

void StatsPage::setDataFolderOpener(UrlOpener& urls)
{
    m_urls = &urls;
    m_openFolder->show();
}

void StatsPage::setBackupShelf(BackupShelf& shelf)
{
    if (m_backups)
        return;
    m_backups = new BackupList(m_navigator, shelf);
    // In a column of 20 items the stretch has index 19; the list takes that index and the stretch
    // moves to 20.
    auto* column = static_cast<QVBoxLayout*>(m_body->layout());
    // Under its button's row, the last before the stretch.
    column->insertWidget(column->count() - 1, m_backups);
    m_restoreButton->show();
    connect(m_restoreButton, &QPushButton::clicked, m_backups, &BackupList::open);
    // The page only reads the merit through the functions it was given, so a restored merit is
    // announced by a signal for its holder to act on.
    connect(m_backups, &BackupList::restored, this, [this](bool withMerit) {
        refresh();
        if (withMerit)
            emit meritRestored();
    });
}

// Needs the settings and works once. m_book is passed as it stands, so setPractices() has to come
// first if the list is to get the book.
void StatsPage::setSittings(Sitting& sitting)
{
    if (!m_settings || findChild<SittingList*>())
        return;
    // Found from the figures, the place is right with or without the practice row on top: under
    // the figures and above the first chart.
    auto* column = static_cast<QVBoxLayout*>(m_body->layout());
    // Ahead of the buttons' rows and what follows them.
    column->insertWidget(column->indexOf(m_figures) + 1, new SittingList(sitting, *m_settings, m_book));
}

// A child widget does not fill its own background by default, so what lies behind would show
// through.
void StatsPage::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace klb
