#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class QComboBox;

namespace klb {

// One setting's few values as a combo box beside its label, which is also its accessible name: it
// shows what is set (the first choice for a value that is none of them), and writes only what the
// user chooses, never what it shows.
class SettingChoice final : public QWidget {
    Q_OBJECT

public:
    struct Choice {
        QString text;
        QVariant value;
    };
    using Read = std::function<QVariant()>;
    using Write = std::function<void(const QVariant&)>;

    SettingChoice(const QString& label, const QString& objectName, const QList<Choice>& choices, Read read, Write write,
                  QWidget* parent = nullptr);

    QComboBox* choice() const { return m_choice; }
    // What is set, shown again: the setting's signal comes here.
    void refresh();

private:
    QComboBox* m_choice;
    Read m_read;
};

} // namespace klb
