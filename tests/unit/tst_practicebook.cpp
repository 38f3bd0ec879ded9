// The list of practices: how names are checked, and what each change does to the list, the
// current practice and the signals.
#include "practicebook.h"

#include <QSignalSpy>
#include <QTest>

using namespace klb;

// Lets the problem be a column of the names table.
Q_DECLARE_METATYPE(klb::PracticeNameProblem)

namespace {

// Turns a problem into a word, so that a failed comparison can be read and a script's results can
// be written as one line of text.
QString problemName(PracticeNameProblem problem)
{
    switch (problem) {
    case PracticeNameProblem::none:
        return QStringLiteral("ok");
    case PracticeNameProblem::empty:
        return QStringLiteral("empty");
    case PracticeNameProblem::tooLong:
        return QStringLiteral("tooLong");
    case PracticeNameProblem::duplicate:
        return QStringLiteral("duplicate");
    case PracticeNameProblem::controlCharacter:
        return QStringLiteral("control");
    case PracticeNameProblem::tooMany:
        return QStringLiteral("tooMany");
    }
    // Reached only by a value outside the enum, as each named problem returns above.
    return {};
}

// An unknown name gives an id the book does not hold, so a script can try one: "remove X" reaches
// the book and is refused there.
QString idOf(const PracticeBook& book, const QString& name)
{
    for (const Practice& practice : book.practices()) {
        if (practice.name == name)
            return practice.id;
    }
    return QStringLiteral("no-such-id");
}

// The names in their order with commas between them, so "功德,念佛" shows both what is in the list and
// where.
QString listOf(const PracticeBook& book)
{
    QStringList list;
    for (const Practice& practice : book.practices())
        list << practice.name;
    return list.join(u',');
}

// One step of a script: "add NAME", "rename NAME NEW", "move NAME DELTA", "remove NAME", "current NAME",
// "round NAME N", "goal NAME N", "fill N" (that many more, named P1…); what it returned.
QString step(PracticeBook& book, const QString& line)
{
    // Cut at each blank, so outside "add" a name in a script cannot hold one. A missing word reads
    // as an empty string and a missing number as 0.
    const QStringList words = line.split(u' ');
    const QString& verb = words[0];
    const QString arg = words.value(1);
    const QString id = idOf(book, arg);
    const auto yes = [](bool done) { return done ? QStringLiteral("true") : QStringLiteral("false"); };
    // Takes all that follows the four characters of "add ", blanks included.
    if (verb == u"add")
        return problemName(book.add(line.mid(4)));
    if (verb == u"rename")
        return problemName(book.rename(id, words.value(2)));
    if (verb == u"move")
        return yes(book.move(id, words.value(2).toInt()));
    if (verb == u"remove")
        return yes(book.remove(id));
    if (verb == u"current")
        return yes(book.setCurrent(id));
    if (verb == u"round")
        return yes(book.setRoundSize(id, words.value(2).toInt()));
    if (verb == u"goal")
        return yes(book.setDailyGoal(id, words.value(2).toInt()));
    // Gives "ok" whatever the adds return; a refused one would show only in the signal count.
    if (verb == u"fill") {
        for (int i = 1; i <= arg.toInt(); ++i)
            book.add(QStringLiteral("P%1").arg(i));
        return QStringLiteral("ok");
    }
    // A misspelt verb ends up in the results and fails the comparison there.
    return QStringLiteral("?");
}

} // namespace

// Each test makes its own PracticeBook, so nothing is carried from one row to the next.
class TestPracticeBook final : public QObject {
    Q_OBJECT

private slots:
    void startsWithTheFirstAlone();
    void names_data();
    void names();
    void changes_data();
    void changes();
    void renameKeepsTheId();
    void listReadBack_data();
    void listReadBack();
};

void TestPracticeBook::startsWithTheFirstAlone()
{
    // A book that was given no list already holds one practice, so there is a current one from the
    // start.
    const PracticeBook book;
    QVERIFY(book.isSingle());
    QCOMPARE(book.currentId(), QStringLiteral("gongde"));
    QCOMPARE(book.current().name, QStringLiteral("功德"));
    QCOMPARE(book.current().roundSize, -1);
    QCOMPARE(book.current().dailyGoal, -1);
}

void TestPracticeBook::names_data()
{
    QTest::addColumn<QStringList>("others"); // added before, after 功德
    QTest::addColumn<QString>("except");     // the name of the one renamed, if any
    QTest::addColumn<QString>("name");
    QTest::addColumn<PracticeNameProblem>("problem");
    using P = PracticeNameProblem;
    const QStringList none;
    // "Om" is there to be met in another case, and "ab" in another width.
    const QStringList some{QStringLiteral("念佛"), QStringLiteral("Om"), QStringLiteral("ab")};
    QTest::newRow("empty") << none << QString() << QString() << P::empty;
    QTest::newRow("blanks only") << none << QString() << QStringLiteral("  \t ") << P::empty;
    // U+3000 counts as a blank too, so nothing is left of this name after trimming.
    QTest::newRow("ideographic spaces only") << none << QString() << QStringLiteral("\u3000\u3000") << P::empty;
    QTest::newRow("20 characters") << none << QString() << QString(20, u'念') << P::none;
    QTest::newRow("21 characters") << none << QString() << QString(21, u'念') << P::tooLong;
    // Length is counted after trimming: 23 characters come in, 20 are counted.
    QTest::newRow("20 characters between blanks")
        << none << QString() << QStringLiteral("  ") + QString(20, u'念') + u' ' << P::none;
    // Characters, not UTF-16 units: twenty outside the first plane are twenty.
    QTest::newRow("20 characters of two units")
        << none << QString() << QString::fromUcs4(U"𠀀").repeated(20) << P::none;
    // 21 characters are 42 UTF-16 units; the row before has 40 units and passes, so the limit of
    // 20 cannot be one on units.
    QTest::newRow("21 characters of two units")
        << none << QString() << QString::fromUcs4(U"𠀀").repeated(21) << P::tooLong;
    QTest::newRow("a bell inside") << none << QString() << QStringLiteral("念\a佛") << P::controlCharacter;
    QTest::newRow("a line break inside") << none << QString() << QStringLiteral("念\n佛") << P::controlCharacter;
    QTest::newRow("a line separator inside")
        << none << QString() << QStringLiteral("念\u2028佛") << P::controlCharacter;
    QTest::newRow("DEL") << none << QString() << QStringLiteral("念\x7f") << P::controlCharacter;
    // The mark is not white space, so trimming leaves it in place and it has to be refused as a
    // character.
    QTest::newRow("a left-to-right mark at the end")
        << none << QString() << QStringLiteral("念佛\u200e") << P::controlCharacter;
    QTest::newRow("a right-to-left override")
        << none << QString() << QStringLiteral("\u202e佛念") << P::controlCharacter;
    // Invisible characters would let two names look the same and yet differ.
    QTest::newRow("a zero-width joiner") << none << QString() << QStringLiteral("念\u200d佛") << P::controlCharacter;
    QTest::newRow("a zero-width space") << none << QString() << QStringLiteral("念\u200b佛") << P::controlCharacter;
    // U+D800 is the first half of a surrogate pair, and what follows it is not a second half.
    QTest::newRow("half a character") << none << QString() << QStringLiteral("念") + QChar(0xd800) + u'佛'
                                      << P::controlCharacter;
    QTest::newRow("a new name") << some << QString() << QStringLiteral("礼拜") << P::none;
    QTest::newRow("the same name") << some << QString() << QStringLiteral("念佛") << P::duplicate;
    QTest::newRow("the same between blanks") << some << QString() << QStringLiteral(" 念佛 ") << P::duplicate;
    // Not among the others added: the book starts with this name.
    QTest::newRow("the first one's") << some << QString() << QStringLiteral("功德") << P::duplicate;
    QTest::newRow("by case") << some << QString() << QStringLiteral("OM") << P::duplicate;
    // Full-width letters count as the plain ones, so this is "ab" again; the next row adds the
    // difference in case.
    QTest::newRow("by width") << some << QString() << QStringLiteral("ａｂ") << P::duplicate;
    QTest::newRow("by width and case") << some << QString() << QStringLiteral("ＡＢ") << P::duplicate;
    // The practice being renamed is left out of the comparison, or it would stand in its own way.
    QTest::newRow("a rename to its own name in another case")
        << some << QStringLiteral("Om") << QStringLiteral("oM") << P::none;
    QTest::newRow("a rename to another's in another case")
        << some << QStringLiteral("Om") << QStringLiteral("AB") << P::duplicate;
}

// Each problem refuses an add and a rename alike, and they change nothing.
void TestPracticeBook::names()
{
    QFETCH(QStringList, others);
    QFETCH(QString, except);
    QFETCH(QString, name);
    QFETCH(PracticeNameProblem, problem);
    PracticeBook book;
    for (const QString& other : others)
        QCOMPARE(book.add(other), PracticeNameProblem::none);
    // An empty id means that the name is for a new practice, and the row is then tried with add
    // instead of rename.
    const QString exceptId = except.isEmpty() ? QString() : idOf(book, except);
    // checkName must foretell what the change itself answers below.
    QCOMPARE(problemName(book.checkName(name, exceptId)), problemName(problem));
    const QString before = listOf(book);
    // Made after the others were added, so that only the change under test is counted.
    QSignalSpy listChanged(&book, &PracticeBook::listChanged);
    const PracticeNameProblem got = exceptId.isEmpty() ? book.add(name) : book.rename(exceptId, name);
    QCOMPARE(problemName(got), problemName(problem));
    if (problem != PracticeNameProblem::none) {
        QCOMPARE(listOf(book), before);
        QCOMPARE(listChanged.count(), 0);
    } else {
        // The name is stored without the blanks around it.
        QVERIFY(listOf(book).split(u',').contains(name.trimmed()));
    }
}

// The results are the answers of the steps joined by blanks. The last two columns count the
// signals of the whole script, the first adds included.
void TestPracticeBook::changes_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("results");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("listChanges");
    QTest::addColumn<int>("currentChanges");
    QTest::newRow("add one") << QStringList{"add 念佛"} << "ok"
                             << "功德,念佛"
                             << "功德" << 1 << 0;
    QTest::newRow("add a refused name") << QStringList{"add 功德"} << "duplicate"
                                        << "功德"
                                        << "功德" << 0 << 0;
    // After the adds the list is 功德,A,B, and two moves bring B to the top. The third move has
    // nowhere to go, A is already last, and 0 is no move. -5 is refused rather than cut to what
    // fits, though A could go up by two. Two adds and two moves make the 4 signals.
    QTest::newRow("move up and past the ends")
        << QStringList{"add A", "add B", "move B -1", "move B -1", "move B -1", "move A 1", "move A 0", "move A -5"}
        << "ok ok true true false false false false"
        << "B,功德,A"
        << "功德" << 4 << 0;
    // The current practice is kept by its id, not by its place, so moving it sends no
    // currentChanged.
    QTest::newRow("the current one moved stays current")
        << QStringList{"add A", "current A", "move A -1"} << "ok true true"
        << "A,功德"
        << "A" << 2 << 1;
    // Choosing the current one again succeeds but is no change, so there is one signal for two
    // calls.
    QTest::newRow("switch, and again to the same") << QStringList{"add A", "current A", "current A"} << "ok true true"
                                                   << "功德,A"
                                                   << "A" << 1 << 1;
    // Renaming to the very same name is ok but sends nothing: the 2 list changes are the add and
    // the first rename. The current practice keeps its id, so a rename sends no currentChanged.
    QTest::newRow("rename, then to the first one's name")
        << QStringList{"add A", "current A", "rename A a", "rename a 功德", "rename a a"} << "ok true ok duplicate ok"
        << "功德,a"
        << "a" << 2 << 1;
    // The current practice changes twice, once by the switch to B and once by its removal, which
    // falls back to the first in the list.
    QTest::newRow("the current one removed: the first becomes current")
        << QStringList{"add A", "add B", "current B", "remove B"} << "ok ok true true"
        << "功德,A"
        << "功德" << 3 << 2;
    // 功德 can be removed like any other as long as another practice remains.
    QTest::newRow("one before the current removed: it stays current")
        << QStringList{"add A", "add B", "current B", "remove 功德"} << "ok ok true true"
        << "A,B"
        << "B" << 3 << 1;
    // The book never becomes empty: 功德 is refused while it is alone, both before A came and after
    // it went.
    QTest::newRow("the last one stays") << QStringList{"remove 功德", "add A", "remove A", "remove 功德"}
                                        << "false ok true false"
                                        << "功德"
                                        << "功德" << 2 << 0;
    // A rename has no true or false to give; for an unknown id it answers with the problem
    // "empty", though Y is a good name.
    QTest::newRow("unknown ids change nothing")
        << QStringList{"current X", "move X 1", "remove X", "round X 3", "goal X 3", "rename X Y"}
        << "false false false false false empty"
        << "功德"
        << "功德" << 0 << 0;
    // 0 and -1 are accepted and anything lower is refused. The 4 signals are the add and the three
    // accepted settings.
    QTest::newRow("round and goal, as in 设置 again, and bad ones")
        << QStringList{"add A", "round A 108", "goal A 0", "round A -1", "round A -2", "goal A -7"}
        << "ok true true true false false"
        << "功德,A"
        << "功德" << 4 << 0;
    // 功德 and 99 more make 100, so Q is refused until P1 goes. 99 adds, one removal and the last
    // add make 101 signals.
    QTest::newRow("a hundred at most") << QStringList{"fill 99", "add Q", "remove P1", "add Q"} << "ok tooMany true ok"
                                       << "" // not compared
                                       << "功德" << 101 << 0;
}

void TestPracticeBook::changes()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, results);
    QFETCH(QString, list);
    QFETCH(QString, current);
    QFETCH(int, listChanges);
    QFETCH(int, currentChanges);
    PracticeBook book;
    QSignalSpy listChanged(&book, &PracticeBook::listChanged);
    QSignalSpy currentChanged(&book, &PracticeBook::currentChanged);
    QStringList got;
    for (const QString& line : steps)
        got << step(book, line);
    QCOMPARE(got.join(u' '), results);
    if (!list.isEmpty())
        QCOMPARE(listOf(book), list);
    // Checked for the row too whose list is not compared.
    QVERIFY(book.count() <= Practice::maxCount);
    QCOMPARE(book.current().name, current);
    QCOMPARE(listChanged.count(), listChanges);
    QCOMPARE(currentChanged.count(), currentChanges);
    // The last signal has to carry the id that is current now, after a removal as well as after a
    // switch.
    if (!currentChanged.isEmpty())
        QCOMPARE(currentChanged.last().at(0).toString(), book.currentId());
}

void TestPracticeBook::renameKeepsTheId()
{
    PracticeBook book;
    // Set by add, so the caller need not look the new practice up by its name.
    QString id;
    QCOMPARE(book.add(QStringLiteral("念佛"), &id), PracticeNameProblem::none);
    QVERIFY(!id.isEmpty() && id != Practice::firstId);
    QCOMPARE(book.rename(id, QStringLiteral(" 大悲咒 ")), PracticeNameProblem::none);
    // The blanks around the new name are gone, as with add.
    QCOMPARE(book.find(id)->name, QStringLiteral("大悲咒"));
    QCOMPARE(book.findByNameOrId(QStringLiteral("大悲咒"))->id, id);
    QCOMPARE(book.findByNameOrId(id)->id, id);
    // The old name finds nothing any more, so it is free for another practice.
    QCOMPARE(book.findByNameOrId(QStringLiteral("念佛")), nullptr);
    QString other;
    QCOMPARE(book.add(QStringLiteral("念佛"), &other), PracticeNameProblem::none);
    // The same name added again gets another id, so an id must not be made from the name alone.
    QVERIFY(other != id);
}

// A list as a file holds it may be anything: what a name check would refuse is left out, the rest
// kept in its order.
void TestPracticeBook::listReadBack_data()
{
    QTest::addColumn<QStringList>("entries"); // "id:name:round:goal"
    QTest::addColumn<QString>("currentId");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("current");
    QTest::newRow("as written") << QStringList{"gongde:功德:-1:-1", "x:念佛:108:1000"} << "x"
                                << "功德,念佛"
                                << "念佛";
    // No practice has the id y, so the first one becomes current.
    QTest::newRow("an unknown current id: the first") << QStringList{"gongde:功德:-1:-1", "x:念佛:-1:-1"} << "y"
                                                      << "功德,念佛"
                                                      << "功德";
    QTest::newRow("empty: 功德 alone") << QStringList{} << "x"
                                       << "功德"
                                       << "功德";
    // Kept are x and z. y is 念佛 again once trimmed, w is z's name in another width and case, the
    // fifth has no id, and the sixth repeats the id x. v holds a control character, u has no name,
    // and t is one character too long. With w gone, its id as the current one is unknown, so the
    // first is current. 功德 is not added where something good remains.
    QTest::newRow("bad names and ids left out")
        << QStringList{"x:念佛:-1:-1",     "y: 念佛 :-1:-1", "z:ＡＢ:-1:-1",
                       "w:ab:-1:-1",       ":空:-1:-1",      "x:again:-1:-1",
                       "v:\u202e念:-1:-1", "u::-1:-1",       "t:" + QString(21, u'念') + ":-1:-1"}
        << "w"
        << "念佛,ＡＢ"
        << "念佛";
    QTest::newRow("nothing good: 功德 alone") << QStringList{":a:-1:-1", "u: :-1:-1"} << ""
                                              << "功德"
                                              << "功德";
    // The ids run from p0 to p149 and the first hundred end at p99, so p120 is cut off and cannot
    // be current.
    QStringList many;
    for (int i = 0; i < 150; ++i)
        many << QStringLiteral("p%1:P%1:-1:-1").arg(i);
    QTest::newRow("150: the first hundred") << many << "p120"
                                            << ""
                                            << "P0";
}

void TestPracticeBook::listReadBack()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, currentId);
    QFETCH(QString, list);
    QFETCH(QString, current);
    std::vector<Practice> practices;
    for (const QString& entry : entries) {
        // Empty parts are kept, so an entry without an id or a name still gives four parts.
        const QStringList parts = entry.split(u':');
        // The name goes in as it stands, blanks and all, so that replaceAll meets what a file
        // might hold.
        Practice practice{parts[0], parts[1]};
        practice.roundSize = parts[2].toInt();
        practice.dailyGoal = parts[3].toInt();
        practices.push_back(practice);
    }
    PracticeBook book;
    book.replaceAll(practices, currentId);
    if (!list.isEmpty())
        QCOMPARE(listOf(book), list);
    QVERIFY(book.count() <= Practice::maxCount);
    QCOMPARE(book.current().name, current);
    // True for the "as written" row alone: it shows that round and goal come through along with
    // the name.
    if (const Practice* kept = book.find(QStringLiteral("x")); kept && entries.size() == 2 && currentId == u"x") {
        QCOMPARE(kept->roundSize, 108);
        QCOMPARE(kept->dailyGoal, 1000);
    }
}

QTEST_GUILESS_MAIN(TestPracticeBook)
#include "tst_practicebook.moc"
