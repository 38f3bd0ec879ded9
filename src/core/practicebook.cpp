/*
 * Keeps an ordered list of practices with one of them current, and checks changes before they are
 * made. The current one is held as an index, so whatever reorders or shortens the list works it
 * out again from the id. The list starts with one practice, and removal and replacement leave at
 * least one, which current() depends on. Changes are made before their signals go out, so a
 * listener sees the new state, and a call that changes nothing emits nothing, except replaceAll(),
 * which reports the list each time.
 */
#include "practicebook.h"

#include <QUuid>

#include <algorithm>

namespace klb {

namespace {

bool isControl(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format: // direction marks and zero-width joiners, which hide what a name says
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

Practice first()
{
    return Practice{Practice::firstId, Practice::firstName};
}

} // namespace

PracticeBook::PracticeBook(QObject* parent)
    : QObject(parent)
    , m_practices{first()}
{
}

QString PracticeBook::comparable(const QString& name)
{
    // NFKC evens out width and compatibility forms and case folding the capitals, so ＡＢＣ and abc
    // count as the same name. This form is for comparing only; the name is stored as typed,
    // trimmed.
    return trimmedName(name).normalized(QString::NormalizationForm_KC).toCaseFolded();
}

const Practice* PracticeBook::find(const QString& id) const
{
    const int i = indexOf(id);
    // Points into the vector, so it holds only until the list next changes.
    return i < 0 ? nullptr : &m_practices[size_t(i)];
}

const Practice* PracticeBook::findByNameOrId(const QString& text) const
{
    // An id wins over a name, so a practice named like another's id can't hide that one.
    if (const Practice* byId = find(text))
        return byId;
    return findByName(text);
}

const Practice* PracticeBook::findByName(const QString& name) const
{
    const QString wanted = comparable(name);
    const auto it = std::find_if(m_practices.begin(), m_practices.end(),
                                 [&](const Practice& p) { return comparable(p.name) == wanted; });
    return it == m_practices.end() ? nullptr : &*it;
}

const Practice& PracticeBook::current() const
{
    return m_practices[size_t(m_current)];
}

PracticeNameProblem PracticeBook::checkName(const QString& name, const QString& exceptId) const
{
    const QString trimmed = trimmedName(name);
    if (trimmed.isEmpty())
        return PracticeNameProblem::empty;
    // Half of a character (a lone surrogate) is no name either.
    if (!trimmed.isValidUtf16())
        return PracticeNameProblem::controlCharacter;
    // Counted in code points, so a character outside the BMP is one of the 20 and not two.
    // toUcs4() would turn a lone surrogate into a replacement character, which is why validity is
    // checked first.
    const QList<uint> points = trimmed.toUcs4();
    if (std::any_of(points.begin(), points.end(), [](uint c) { return isControl(char32_t(c)); }))
        return PracticeNameProblem::controlCharacter;
    if (points.size() > Practice::maxNameLength)
        return PracticeNameProblem::tooLong;
    const QString wanted = comparable(trimmed);
    for (const Practice& p : m_practices) {
        // Lets a practice keep its own name, or change only its case, when it is renamed.
        if (p.id != exceptId && comparable(p.name) == wanted)
            return PracticeNameProblem::duplicate;
    }
    return PracticeNameProblem::none;
}

bool PracticeBook::setCurrent(const QString& id)
{
    const int i = indexOf(id);
    if (i < 0)
        return false;
    if (i != m_current) {
        m_current = i;
        emit currentChanged(id);
    }
    return true;
}

PracticeNameProblem PracticeBook::add(const QString& name, QString* newId)
{
    if (count() >= Practice::maxCount)
        return PracticeNameProblem::tooMany;
    const PracticeNameProblem problem = checkName(name);
    if (problem != PracticeNameProblem::none)
        return problem;
    Practice practice{QUuid::createUuid().toString(QUuid::WithoutBraces), trimmedName(name)};
    // Copied out before the move below takes the id away, and set before listChanged(), so a
    // listener can already use it.
    if (newId)
        *newId = practice.id;
    m_practices.push_back(std::move(practice));
    emit listChanged();
    return PracticeNameProblem::none;
}

PracticeNameProblem PracticeBook::rename(const QString& id, const QString& name)
{
    Practice* practice = findMutable(id);
    if (!practice)
        return PracticeNameProblem::empty;
    const PracticeNameProblem problem = checkName(name, id);
    if (problem != PracticeNameProblem::none)
        return problem;
    if (practice->name != trimmedName(name)) {
        practice->name = trimmedName(name);
        emit listChanged();
    }
    return PracticeNameProblem::none;
}

bool PracticeBook::move(const QString& id, int delta)
{
    const int from = indexOf(id);
    const int to = from + delta;
    if (from < 0 || delta == 0 || to < 0 || to >= count())
        return false;
    const QString currentId = this->currentId();
    Practice moving = std::move(m_practices[size_t(from)]);
    m_practices.erase(m_practices.begin() + from);
    // to is the final position, also after the erase: in A, B, C, moving A by 2 leaves B, C and
    // inserts at 2, giving B, C, A.
    m_practices.insert(m_practices.begin() + to, std::move(moving));
    m_current = indexOf(currentId);
    emit listChanged();
    return true;
}

bool PracticeBook::remove(const QString& id)
{
    const int i = indexOf(id);
    if (i < 0 || isSingle())
        return false;
    const QString currentId = this->currentId();
    m_practices.erase(m_practices.begin() + i);
    const bool wasCurrent = currentId == id;
    // Removing the current practice makes the first one current. Otherwise the index may have
    // shifted: with 3 current, removing 1 makes it 2.
    m_current = wasCurrent ? 0 : indexOf(currentId);
    emit listChanged();
    emit removed(id);
    if (wasCurrent)
        emit currentChanged(this->currentId());
    return true;
}

bool PracticeBook::setRoundSize(const QString& id, int size)
{
    Practice* practice = findMutable(id);
    if (!practice || size < -1)
        return false;
    if (practice->roundSize != size) {
        practice->roundSize = size;
        emit listChanged();
    }
    return true;
}

bool PracticeBook::setDailyGoal(const QString& id, int goal)
{
    Practice* practice = findMutable(id);
    if (!practice || goal < -1)
        return false;
    if (practice->dailyGoal != goal) {
        practice->dailyGoal = goal;
        emit listChanged();
    }
    return true;
}

void PracticeBook::replaceAll(std::vector<Practice> practices, const QString& currentId)
{
    // A list from a file may be anything: each practice is checked as add() checks it, against
    // those kept before it, and what fails is left out.
    std::vector<Practice> kept;
    PracticeBook checker;
    // The checker's own first practice has to go, or a 功德 in the list would be refused as a
    // duplicate.
    checker.m_practices.clear();
    for (Practice& practice : practices) {
        // Of two entries with the same id or an equal name, the first is kept.
        if (int(kept.size()) >= Practice::maxCount || practice.id.isEmpty() || checker.find(practice.id) ||
            checker.checkName(practice.name) != PracticeNameProblem::none)
            continue;
        practice.name = trimmedName(practice.name);
        // A number below the range doesn't cost the entry its place here, while the setters refuse
        // it: -5 becomes -1.
        practice.roundSize = std::max(-1, practice.roundSize);
        practice.dailyGoal = std::max(-1, practice.dailyGoal);
        checker.m_practices.push_back(practice);
        kept.push_back(std::move(practice));
    }
    if (kept.empty())
        kept.push_back(first());
    const QString before = this->currentId();
    m_practices = std::move(kept);
    // An id that didn't make it into the list gives -1, which becomes 0, the first practice.
    m_current = std::max(0, indexOf(currentId));
    emit listChanged();
    if (this->currentId() != before)
        emit currentChanged(this->currentId());
}

Practice* PracticeBook::findMutable(const QString& id)
{
    const int i = indexOf(id);
    return i < 0 ? nullptr : &m_practices[size_t(i)];
}

int PracticeBook::indexOf(const QString& id) const
{
    const auto it = std::find_if(m_practices.begin(), m_practices.end(), [&](const Practice& p) { return p.id == id; });
    return it == m_practices.end() ? -1 : int(it - m_practices.begin());
}

} // namespace klb
