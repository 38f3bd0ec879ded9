/*
 * Builds the settings block that edits the practices and the chosen one's own numbers. Edits go to
 * the book, whose listChanged comes back to refresh(), and that rewrites the rows, buttons and
 * number boxes from the book. What the widgets add is which row is chosen, known by the id stored
 * in its item. Adding and renaming share one name dialog, whose callback answers with a problem or
 * none. Deleting asks first and then goes by a copied id.
 */
#include "practicesection.h"

#include "announcer.h"
#include "dialogoverlay.h"
#include "fonts.h"
#include "navigator.h"
#include "practicebook.h"
#include "settings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QValidator>

namespace klb {

namespace {

// A practice's own number: -1 is 与设置相同, 0 is none (不分轮, 不设), named as 设置 names them.
class OwnNumber final : public QSpinBox {
public:
    OwnNumber(const QString& none, int most)
        : m_none(none)
    {
        // A spin box shows its special text at its minimum, so -1 reads 与设置相同 and textFromValue()
        // has only 0 left to name.
        setRange(-1, most);
        setSpecialValueText(QCoreApplication::translate("klb", "与设置相同"));
    }

protected:
    QString textFromValue(int value) const override { return value == 0 ? m_none : QSpinBox::textFromValue(value); }
    int valueFromText(const QString& text) const override { return text == m_none ? 0 : QSpinBox::valueFromText(text); }
    // Lets the word for 0 be typed letter by letter. With 不分轮 as that word, 不 is Intermediate and
    // 不分轮 is Acceptable, while 12 or an empty field is left to the base class. The whole word is
    // tested first, since it also starts with itself.
    QValidator::State validate(QString& text, int& pos) const override
    {
        if (text == m_none)
            return QValidator::Acceptable;
        if (!text.isEmpty() && m_none.startsWith(text))
            return QValidator::Intermediate;
        return QSpinBox::validate(text, pos);
    }

private:
    QString m_none;
};

} // namespace

// The widgets are made without a parent and become this section's children once their layouts join
// its column. refresh() comes last, when there is a complete set of widgets for it to fill.
PracticeSection::PracticeSection(Navigator& navigator, PracticeBook& book, QWidget* parent)
    : QWidget(parent)
    , m_navigator(navigator)
    , m_book(book)
    , m_list(new QListWidget)
    , m_add(button(tr("添加功课"), QStringLiteral("addPractice")))
    , m_rename(button(tr("重命名"), QStringLiteral("renamePractice")))
    , m_up(button(tr("上移"), QStringLiteral("movePracticeUp")))
    , m_down(button(tr("下移"), QStringLiteral("movePracticeDown")))
    , m_delete(button(tr("删除"), QStringLiteral("deletePractice")))
    , m_roundSize(ownNumber(QStringLiteral("practiceRoundSize"), tr("不分轮"), Settings::roundSizeDeclared.most))
    , m_dailyGoal(ownNumber(QStringLiteral("practiceDailyGoal"), tr("不设"), Settings::dailyGoalDeclared.most))
    , m_roundLabel(new QLabel(tr("本功课每轮次数")))
    , m_goalLabel(new QLabel(tr("本功课每日目标")))
{
    setObjectName(QStringLiteral("practiceSection"));
    auto* heading = new QLabel(tr("功课"));
    heading->setFont(Fonts::ui(14, QFont::Bold));
    m_list->setObjectName(QStringLiteral("practiceList"));
    m_list->setAccessibleName(tr("功课列表"));
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->installEventFilter(this);
    m_dailyGoal->setSingleStep(100);
    m_roundLabel->setBuddy(m_roundSize);
    m_goalLabel->setBuddy(m_dailyGoal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->addWidget(heading);
    column->addWidget(m_list);
    // Two rows, so that they fit the window's 400 px, made in Tab's order.
    auto* buttons = new QGridLayout;
    buttons->addWidget(m_add, 0, 0);
    buttons->addWidget(m_rename, 0, 1);
    buttons->addWidget(m_delete, 0, 2);
    buttons->addWidget(m_up, 1, 0);
    buttons->addWidget(m_down, 1, 1);
    column->addLayout(buttons);
    auto* own = new QGridLayout;
    own->addWidget(m_roundLabel, 0, 0);
    own->addWidget(m_roundSize, 0, 1);
    own->addWidget(m_goalLabel, 1, 0);
    own->addWidget(m_dailyGoal, 1, 1);
    own->setColumnStretch(1, 1);
    column->addLayout(own);

    connect(m_add, &QPushButton::clicked, this, &PracticeSection::openAdd);
    connect(m_rename, &QPushButton::clicked, this, &PracticeSection::openRename);
    connect(m_delete, &QPushButton::clicked, this, &PracticeSection::openDelete);
    connect(m_up, &QPushButton::clicked, this, [this] { move(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { move(1); });
    connect(m_list, &QListWidget::currentRowChanged, this, &PracticeSection::refresh);
    // A new number goes to whichever practice is chosen at that moment, so the boxes must show the
    // same practice as the list's current row.
    connect(m_roundSize, &QSpinBox::valueChanged, this, [this](int size) { m_book.setRoundSize(chosenId(), size); });
    connect(m_dailyGoal, &QSpinBox::valueChanged, this, [this](int goal) { m_book.setDailyGoal(chosenId(), goal); });
    connect(&m_book, &PracticeBook::listChanged, this, &PracticeSection::refresh);
    refresh();
}

// Called from the member initialisers, before the later members are set, so it must not use any of
// them. The same holds for ownNumber().
QPushButton* PracticeSection::button(const QString& text, const QString& name)
{
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setAccessibleName(text);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

QSpinBox* PracticeSection::ownNumber(const QString& name, const QString& none, int most)
{
    auto* box = new OwnNumber(none, most);
    box->setObjectName(name);
    // Without tracking, typing 108 reports 108 once, on Enter or when the focus leaves, rather
    // than storing 1 and 10 on the way.
    box->setKeyboardTracking(false);
    box->setFocusPolicy(Qt::StrongFocus);
    return box;
}

// An empty answer stands for an accepted name, and openNameDialog() closes on it. A new kind of
// problem therefore needs a text here, or its refusal would look like success.
QString PracticeSection::reason(PracticeNameProblem problem)
{
    switch (problem) {
    case PracticeNameProblem::empty:
        return tr("空名称");
    case PracticeNameProblem::tooLong:
        return tr("名称过长（最多 %1 个字）").arg(Practice::maxNameLength);
    case PracticeNameProblem::duplicate:
        return tr("已有同名功课");
    case PracticeNameProblem::controlCharacter:
        return tr("含控制字符");
    case PracticeNameProblem::tooMany:
        return tr("功课已有 %1 个，不能再添加").arg(Practice::maxCount);
    case PracticeNameProblem::none:
        break;
    }
    return {};
}

QString PracticeSection::chosenId() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// Runs on a change in the book and on a change of row. The chosen id is read before the items are
// rewritten, so the choice follows the practice and not the row: with A, B, C and B chosen, moving
// B up puts B in row 0 and makes row 0 current.
void PracticeSection::refresh()
{
    // The list follows the book, keeping the practice chosen where it is still there.
    QString chosen = chosenId();
    // Items are made anew only when their number is wrong or the chosen practice is gone;
    // otherwise they are reused. Either way there is one item per practice afterwards, which the
    // loop below relies on when it uses item(row) unchecked.
    if (m_list->count() != m_book.count() || !m_book.find(chosen)) {
        const QSignalBlocker quiet(m_list);
        m_list->clear();
        for (int i = 0; i < m_book.count(); ++i)
            m_list->addItem(QString());
    }
    // After the chosen practice is deleted, the choice falls to the book's current one.
    if (!m_book.find(chosen))
        chosen = m_book.currentId();
    int row = 0;
    for (const Practice& practice : m_book.practices()) {
        QListWidgetItem* item = m_list->item(row);
        item->setText(practice.name);
        item->setData(Qt::UserRole, practice.id);
        if (practice.id == chosen) {
            // Unblocked, setting the row would send currentRowChanged and start refresh() again in
            // the middle of this loop.
            const QSignalBlocker quiet(m_list);
            m_list->setCurrentRow(row);
        }
        ++row;
    }
    // Every practice in sight, up to a screenful of them; more scroll.
    const int rows = std::min(m_list->count(), 8);
    // With rows 20 px high and a frame of 1, three practices give 3 * 20 + 2 + 2 = 64 px, and ten
    // give 8 * 20 + 4 = 164. sizeHintForRow() is -1 for an empty list, hence the lower bound of 1.
    m_list->setFixedHeight(rows * std::max(1, m_list->sizeHintForRow(0)) + 2 * m_list->frameWidth() + 2);
    const Practice* practice = m_book.find(chosen);
    const int at = m_list->currentRow();
    // With no current row, at is -1 and both move buttons are off. Of three rows, row 0 cannot go
    // up and row 2 cannot go down.
    m_up->setEnabled(at > 0);
    m_down->setEnabled(at >= 0 && at < m_list->count() - 1);
    // The last practice stays.
    m_delete->setEnabled(!m_book.isSingle());
    m_rename->setEnabled(practice != nullptr);
    // Both blockers last to the end of the function. Without them, showing another practice's
    // numbers would count as an edit and be written to the book.
    const QSignalBlocker quietRound(m_roundSize);
    const QSignalBlocker quietGoal(m_dailyGoal);
    m_roundSize->setValue(practice ? practice->roundSize : -1);
    m_dailyGoal->setValue(practice ? practice->dailyGoal : -1);
    const QString name = practice ? practice->name : QString();
    m_roundSize->setAccessibleName(tr("“%1”的每轮次数").arg(name));
    m_dailyGoal->setAccessibleName(tr("“%1”的每日目标").arg(name));
}

void PracticeSection::move(int delta)
{
    const QString id = chosenId();
    // refresh() turns 上移 off on the first row and 下移 off on the last, so the button just pressed
    // may no longer be able to hold the focus. The list takes it instead.
    if (m_book.move(id, delta))
        m_list->setFocus(Qt::OtherFocusReason);
}

void PracticeSection::openAdd()
{
    openNameDialog(tr("添加功课"), {}, [this](const QString& name) {
        QString id;
        const PracticeNameProblem problem = m_book.add(name, &id);
        // The new row is found by the id that add() hands back, which relies on listChanged having
        // already brought it into the list. Making it current runs refresh() again, and that loads
        // its numbers into the boxes.
        if (problem == PracticeNameProblem::none)
            for (int row = 0; row < m_list->count(); ++row)
                if (m_list->item(row)->data(Qt::UserRole) == id)
                    m_list->setCurrentRow(row);
        return problem;
    });
}

void PracticeSection::openRename()
{
    const Practice* practice = m_book.find(chosenId());
    if (!practice)
        return;
    // The dialog outlives this call, so its callback keeps the id and not the pointer into the
    // book.
    const QString id = practice->id;
    openNameDialog(tr("重命名功课"), practice->name,
                   [this, id](const QString& name) { return m_book.rename(id, name); });
}

// take() does the actual change and is asked on each confirmation, by button or by Return. The
// dialog can therefore be confirmed several times, until a name is accepted or the user cancels.
void PracticeSection::openNameDialog(const QString& title, const QString& name,
                                     std::function<PracticeNameProblem(const QString&)> take)
{
    auto* dialog =
        new DialogOverlay(m_navigator.scheme(), title, tr("功课名称，1 至 %1 个字").arg(Practice::maxNameLength));
    dialog->setObjectName(QStringLiteral("practiceNameDialog"));
    auto* field = new QLineEdit(name);
    field->setObjectName(QStringLiteral("practiceName"));
    field->setAccessibleName(tr("功课名称"));
    // On a rename, typing then replaces the old name at once.
    field->selectAll();
    auto* problem = new QLabel;
    problem->setObjectName(QStringLiteral("practiceNameProblem"));
    problem->setTextFormat(Qt::PlainText);
    problem->setWordWrap(true);
    QPalette palette = problem->palette();
    palette.setColor(QPalette::WindowText, QColor(m_navigator.scheme().error));
    problem->setPalette(palette);
    problem->hide();
    dialog->addField(field);
    dialog->addField(problem);
    // The focus stays in the field, so nothing else would make a screen reader say why; hidden until then, or
    // the dialog's opening would be said with an empty notification.
    auto* said = new Announcer(dialog);
    said->hide();
    const auto confirm = [dialog, field, problem, said, take = std::move(take)] {
        const QString why = reason(take(field->text()));
        if (why.isEmpty()) {
            dialog->dismiss();
            return;
        }
        // Refused: nothing changed, and the field keeps what was typed to be mended.
        problem->setText(why);
        problem->show();
        // The reason also stays with the field, so it can be read again after the announcement.
        field->setAccessibleDescription(why);
        field->setFocus(Qt::OtherFocusReason);
        said->show();
        said->say(why);
    };
    dialog->addButton(tr("取消"), [dialog] { dialog->dismiss(); });
    dialog->addButton(tr("确定"), confirm);
    connect(field, &QLineEdit::returnPressed, dialog, confirm);
    // Focus given to the dialog lands in the name field.
    dialog->setFocusProxy(field);
    m_navigator.showDialog(dialog);
}

void PracticeSection::openDelete()
{
    const Practice* practice = m_book.find(chosenId());
    // Checked here too, because the Delete key comes through eventFilter() and does not pass the
    // button that refresh() disables for the last practice.
    if (!practice || m_book.isSingle())
        return;
    const QString id = practice->id;
    auto* dialog = new DialogOverlay(m_navigator.scheme(), tr("删除功课"),
                                     tr("删除功课“%1”？它的记录会在备份中保留。").arg(practice->name));
    dialog->setObjectName(QStringLiteral("deletePracticeDialog"));
    dialog->addButton(tr("取消"), [dialog] { dialog->dismiss(); });
    dialog->addButton(tr("删除"), [this, dialog, id] {
        m_book.remove(id);
        dialog->dismiss();
    });
    m_navigator.showDialog(dialog);
}

// On the list: F2 renames, Delete deletes the chosen practice.
bool PracticeSection::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_F2) {
            openRename();
            // Returning true keeps the key from the list itself; other keys go on to it.
            return true;
        }
        if (key == Qt::Key_Delete) {
            openDelete();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace klb
