#pragma once

#include "soundfiles.h"
#include "soundplayer.h"

#include <QWidget>

#include <array>
#include <memory>

class QLabel;
class QPushButton;

namespace klb {

class Navigator;
class Settings;

// 设置 → 声音: for 叩击声, 诵经 and 圆满铃声, what plays (默认 or the name of the person's own file),
// 选择文件…, 恢复默认 and 试听. A picked file is taken only once SoundFiles has decoded it and kept a
// copy; until then the old sound stays, and so it does if the file is refused, with why.
class SoundFilesSection final : public QWidget {
    Q_OBJECT

public:
    SoundFilesSection(Navigator& navigator, Settings& settings, SoundFiles& files, SoundPlayerFactory sounds,
                      QWidget* parent = nullptr);
    ~SoundFilesSection() override;

    // The use's name on the screen: 叩击声, 诵经, 圆满铃声.
    static QString label(SoundUse use);
    // The refusal's reason as the window says it.
    static QString reason(SoundUse use, const SoundVerdict& verdict);

    // The file dialog's choice (or a test's): checked, and taken if it will do.
    void take(SoundUse use, const QString& path);
    QLabel* choice(SoundUse use) const { return row(use).choice; }
    QPushButton* pickButton(SoundUse use) const { return row(use).pick; }
    QPushButton* resetButton(SoundUse use) const { return row(use).reset; }
    QPushButton* previewButton(SoundUse use) const { return row(use).preview; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    struct Row {
        QLabel* choice = nullptr;
        QPushButton* pick = nullptr;
        QPushButton* reset = nullptr;
        QPushButton* preview = nullptr;
        std::unique_ptr<SoundPlayer> player; // 试听's, made at the first
        bool busy = false;                   // a file is being checked
        bool previewing = false;             // the chant's 试听 plays until stopped
    };
    static constexpr std::array uses{SoundUse::knock, SoundUse::chant, SoundUse::bell};

    const Row& row(SoundUse use) const { return m_rows[std::size_t(use)]; }
    Row& row(SoundUse use) { return m_rows[std::size_t(use)]; }
    void addRow(SoundUse use);
    void pick(SoundUse use);
    void preview(SoundUse use);
    void stopPreview(SoundUse use);
    void taken(SoundUse use, const QString& path, const SoundVerdict& verdict);
    void refresh();

    Navigator& m_navigator;
    Settings& m_settings;
    SoundFiles& m_files;
    SoundPlayerFactory m_sounds;
    std::array<Row, 3> m_rows;
    QString m_lastFolder;
};

} // namespace klb
