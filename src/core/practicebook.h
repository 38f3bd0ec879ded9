#pragma once

#include "practice.h"

#include <QObject>

#include <vector>

namespace klb {

// The practices in their order and which one knocks count towards. Always holds at least one; a
// book that was never changed holds 功德 alone, and then every screen looks as it would with no
// practices at all. Keeping it is its owner's business: changes are announced.
class PracticeBook final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentId READ currentId WRITE setCurrent NOTIFY currentChanged)

public:
    explicit PracticeBook(QObject* parent = nullptr);

    const std::vector<Practice>& practices() const { return m_practices; }
    int count() const { return int(m_practices.size()); }
    // One practice only: no names, no switcher.
    bool isSingle() const { return m_practices.size() == 1; }
    const Practice* find(const QString& id) const;
    // By name as names are compared (case, width and blanks around aside); null when none.
    const Practice* findByName(const QString& name) const;
    // By id, else by name as names are compared (case and width aside); null when neither.
    const Practice* findByNameOrId(const QString& text) const;
    const Practice& current() const;
    QString currentId() const { return current().id; }

    // Trimmed, then checked against the others' names (not against exceptId's own).
    PracticeNameProblem checkName(const QString& name, const QString& exceptId = {}) const;
    static QString trimmedName(const QString& name) { return name.trimmed(); }
    // How two names are compared: trimmed, width and case folded.
    static QString comparable(const QString& name);

    // Unknown ids change nothing and say false.
    bool setCurrent(const QString& id);
    // At the end of the list; the new id through newId.
    PracticeNameProblem add(const QString& name, QString* newId = nullptr);
    PracticeNameProblem rename(const QString& id, const QString& name);
    bool move(const QString& id, int delta);
    // Not the last one. The current one removed: the first becomes current.
    bool remove(const QString& id);
    // -1: as in 设置.
    bool setRoundSize(const QString& id, int size);
    bool setDailyGoal(const QString& id, int goal);
    // The whole list as read back (from the record, a restore): an empty or bad list keeps 功德.
    void replaceAll(std::vector<Practice> practices, const QString& currentId);

signals:
    // Names, order, round sizes or goals changed.
    void listChanged();
    void currentChanged(const QString& id);
    // After it left the list: its merit and rows go too.
    void removed(const QString& id);

private:
    Practice* findMutable(const QString& id);
    int indexOf(const QString& id) const;

    std::vector<Practice> m_practices;
    int m_current = 0;
};

} // namespace klb
