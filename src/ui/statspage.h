#pragma once

#include <QDate>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace klb {

class BackupList;
class BackupShelf;
class BarChartView;
class CsvTransfer;
class HeatmapView;
class Navigator;
class PracticeBook;
class PracticeChoice;
class PracticeRecord;
class Settings;
class Sitting;
class StatsFigures;
class UrlOpener;
class UserFiles;

// The statistics screen: the record's figures and three pictures of it, its
// export to and import from CSV (CsvTransfer), its backups and its clearing.
// Follows the record while it grows.
class StatsPage final : public QWidget {
    Q_OBJECT

public:
    using Merit = std::function<qint64()>;
    // A practice's merit; all of them summed for an empty id.
    using MeritOf = std::function<qint64(const QString& practiceId)>;
    // At most this often while knocks come in.
    static constexpr std::chrono::milliseconds refreshPeriod{250};

    // Exports and imports go through files.
    StatsPage(Navigator& navigator, PracticeRecord& record, Merit merit, UserFiles& files, Settings* settings = nullptr,
              QWidget* parent = nullptr);

    void openClearDialog();
    // With two or more practices in book, a choice at the top: every figure and picture is then of
    // the practice chosen, or of all of them (全部), and so are the CSV's export and import.
    void setPractices(PracticeBook& book, MeritOf meritOf);
    // Null until setPractices().
    PracticeChoice* practiceChoice() const { return m_choice; }
    CsvTransfer* transfer() const { return m_transfer; }
    // Shows "打开数据文件夹", which opens the record's folder through urls.
    void setDataFolderOpener(UrlOpener& urls);
    // Shows "从备份恢复", which lists the shelf's backups to restore one.
    void setBackupShelf(BackupShelf& shelf);
    BackupList* backups() const { return m_backups; }
    // With 显示本次 on, the last sittings above the buttons.
    void setSittings(Sitting& sitting);

    StatsFigures* figures() const { return m_figures; }
    HeatmapView* heatmap() const { return m_heatmap; }
    BarChartView* lastDays() const { return m_lastDays; }
    BarChartView* hours() const { return m_hours; }
    QLabel* problem() const { return m_problem; }
    // Shown while a daily goal is set.
    QLabel* goalLine() const { return m_goalLine; }
    QProgressBar* goalBar() const { return m_goalBar; }
    int refreshCount() const { return m_refreshCount; }

signals:
    // A backup's merit was restored: the knock screen reads it again.
    void meritRestored();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void addProblem(QVBoxLayout* column);
    void addGoal(QVBoxLayout* column);
    void addButtons(QVBoxLayout* column);
    void addSection(const QString& title, QWidget* chart, QLabel* caption);

    Navigator& m_navigator;
    PracticeRecord& m_record;
    Merit m_merit;
    const PracticeBook* m_book = nullptr;
    MeritOf m_meritOf;
    PracticeChoice* m_choice = nullptr;
    Settings* m_settings;
    QTimer m_refreshTimer;
    // Looks for a new day: at midnight today's figures start again.
    QTimer m_dayTimer;
    QDate m_shownDay;
    UrlOpener* m_urls = nullptr;
    QPushButton* m_openFolder;
    QPushButton* m_restoreButton;
    BackupList* m_backups = nullptr;
    int m_refreshCount = 0;

    QWidget* m_body;
    CsvTransfer* m_transfer;
    QLabel* m_problem;
    QPushButton* m_startNew;
    QLabel* m_goalLine;
    QProgressBar* m_goalBar;
    StatsFigures* m_figures;
    HeatmapView* m_heatmap;
    BarChartView* m_lastDays;
    BarChartView* m_hours;
};

} // namespace klb
