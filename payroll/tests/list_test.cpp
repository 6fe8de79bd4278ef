/*
 * Takes payroll lists through calculation, closing, reopening and deletion on tables in the test
 * folder, and compares the stored records with figures worked out by hand. A run fills LST with a
 * header and LSS with a row per employee and component; closing moves both to A_LST and A_SKL
 * under a date, a time and a registration number, and reopening moves them back. Lists prepares
 * the source data, and ListMoves starts from a list already calculated. Cursors are shared by
 * alias, so a helper that walks a table leaves its cursor moved. The last tests check typed
 * amounts, rights and names without tables.
 */
#include "payroll/list_close.h"
#include "payroll/list_prep.h"
#include "payroll/list_records.h"
#include "payroll/list_rows.h"
#include "payroll/tests/calc_fixture.h"

#include "shared/lib/calendar_month.h"
#include "shared/lib/memfile.h"
#include "shared/lib/record_fields.h"
#include "shared/store/cdx_index.h"
#include "shared/store/table.h"

#include "testsupport/held_elsewhere.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <limits>

namespace zep::payroll {
namespace {

using testing::addRecord;
using testing::text;

// A fixed clock handed to runs and closings, so stored dates and times can be compared exactly; a
// test that needs a later moment adds days to it.
const QDateTime kMarch15(QDate(2017, 3, 15), QTime(9, 30, 5));

// Two employees, the gross pay and contribution payroll and templates for them, March 2017 in
// the firm calendar.
class Lists : public testing::CalcFolder {
protected:
    void SetUp() override
    {
        CalcFolder::SetUp();
        grossAndContribution();
        // The standing bonus of employee 1 for component 3. It raises the gross of that employee
        // to 3500, while employee 2 has none and stays at 3000.
        standing(1, 3, 500);
        addRecord(cursor("PRAC"), {{"KOD", 1}, {"IMIE", text("Jan")}, {"NAZWISKO", text("Kowalski")}});
        // The lower-case surname is deliberate: a case-sensitive sort would put adamska after
        // Kowalski, and the closing test checks that it comes first.
        addRecord(cursor("PRAC"), {{"KOD", 2}, {"IMIE", text("Anna")}, {"NAZWISKO", text("adamska")}});
        addRecord(cursor("SZ_S"), {{"SYMBOL", text("0001")}, {"STRONA", 2}});
        addRecord(cursor("SZ_P"), {{"SYMBOL", text("0001")}});
        // Position equals component code here, so an employee's line at index n is component n + 1
        // until a test changes the template.
        for (int k = 1; k <= 4; ++k)
            templateItem("SZ_SL", k, k);
        templateItem("SZ_PL", 1, 1);
        templateItem("SZ_PL", 2, 2);
        // A run for a month without a calendar stops with NoCalendar, so this has to be in place
        // before any test calculates March.
        ASSERT_TRUE(dod_kal_m(session(), 2017, 3, QStringLiteral("F"), 0));
    }

    void templateItem(const char* alias, int pozycja, int kod)
    {
        addRecord(cursor(alias), {{"SYMBOL", text("0001")}, {"POZYCJA", pozycja}, {"KOD", kod}});
    }

    // The symbol is given in lower case, while the checks expect to find it stored as LP03.
    ListForm march() const { return marchList("lp03"); }

    // Calculates a list with hooks that need no user: openSets agrees to whatever it is asked,
    // rebuildDays records the year and reports success, and progress keeps each step as text.
    // Neither rebuiltFrom nor progress is reset between runs, so a second run in one test adds to
    // what the first left.
    RunOutcome run(const ListForm& f, bool newList, const QDateTime& now = kMarch15)
    {
        RunHooks hooks;
        hooks.openSets = [](int, int) { return true; };
        hooks.rebuildDays = [this](int year) {
            rebuiltFrom = year;
            return true;
        };
        hooks.progress = [this](int done, int total, const QString& names) {
            progress << QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(names);
        };
        return calculateList(session(), f, newList, 2017, now, hooks);
    }

    // The list value of (employee, component) on an open list, -1 when there is no row.
    double listValue(int employee, int component, const char* symbol = "LP03")
    {
        double found = -1;
        // The walk goes on to the end of the table instead of stopping at the first match, so a
        // duplicate row for the same employee and component fails the test.
        int rows = 0;
        store::Cursor& c = cursor("LSS");
        for ((void)c.goTop(); !c.eof(); (void)c.skip())
            if (trimmedOf(c, "SYMBOL") == QLatin1String(symbol) && numberOf(c, "KOD_P") == employee &&
                numberOf(c, "KOD_S") == component) {
                found = numberOf(c, "WARTOSC");
                ++rows;
            }
        EXPECT_LE(rows, 1) << "employee " << employee << " component " << component;
        return found;
    }

    // Switches the index order off first, so the count follows the table itself and not an index.
    // The cursor is left past the last record with no order set; a caller that wants a record must
    // position it again.
    int count(const char* alias)
    {
        int n = 0;
        store::Cursor& c = cursor(alias);
        (void)c.setOrder(0);
        for ((void)c.goTop(); !c.eof(); (void)c.skip())
            ++n;
        return n;
    }

    OpenList lp03() const { return {2017, 3, QStringLiteral("LP03")}; }

    // The year last passed to rebuildDays; 0 means the hook has not been called.
    int rebuiltFrom = 0;
    QStringList progress;
};

TEST_F(Lists, ANewListIsCalculatedAsByHand)
{
    ASSERT_EQ(run(march(), true), RunOutcome::Done);
    // 1: 3000 + 500, 2: 13.71% of it, 3: the typed bonus, 4: the fixed amount.
    EXPECT_DOUBLE_EQ(listValue(1, 1), 3500.00);
    EXPECT_DOUBLE_EQ(listValue(1, 2), 479.85);
    EXPECT_DOUBLE_EQ(listValue(1, 3), 500.00);
    EXPECT_DOUBLE_EQ(listValue(1, 4), 150.00);
    EXPECT_DOUBLE_EQ(listValue(2, 1), 3000.00);
    EXPECT_DOUBLE_EQ(listValue(2, 2), 411.30);
    EXPECT_DOUBLE_EQ(listValue(2, 3), 0.00);
    // Employee 2 gets a row for the bonus even though it is 0.00, so two employees with four
    // components make 8 rows.
    EXPECT_EQ(count("LSS"), 8);

    store::Cursor& h = cursor("LST");
    ASSERT_TRUE(h.goTop());
    EXPECT_EQ(textOf(h, "SYMBOL"), "LP03");
    EXPECT_EQ(textOf(h, "STATUS"), "N");
    EXPECT_EQ(numberOf(h, "ILOSC"), 2);
    // STRONA comes from the component template, which SetUp gave the value 2.
    EXPECT_EQ(numberOf(h, "STRONA"), 2);
    EXPECT_EQ(dateOf(h, "DATA_REJ"), QDate(2017, 3, 15));
    EXPECT_EQ(textOf(h, "GODZINA"), "09:30:05");
    // The date of the list is separate from the date of the run: the clock stands at 15 March, and
    // that day goes to DATA_REJ.
    EXPECT_EQ(dateOf(h, "DATA_L"), QDate(2017, 3, 28));
    // Progress follows the positions in the employee template, so Jan comes before Anna although a
    // list by surname would turn them round.
    EXPECT_EQ(progress, QStringList({"1/2 Jan Kowalski", "2/2 Anna adamska"}));
    EXPECT_EQ(rebuiltFrom, 2017);
}

TEST_F(Lists, RecalculationKeepsTypedValuesAndTheHeaderStampAndReplacesOthers)
{
    ASSERT_EQ(run(march(), true), RunOutcome::Done);
    std::uint32_t bonusRow = 0, grossRow = 0;
    // The leading false selects the open list. Rows are picked by component code because a
    // correction is addressed by record number.
    for (const ListLine& l : employeeLines(session(), {false, lp03(), {}, {}}, 1)) {
        if (l.kodS == 3)
            bonusRow = l.rekord;
        if (l.kodS == 1)
            grossRow = l.rekord;
    }
    ASSERT_TRUE(writeCorrection(session(), lp03(), bonusRow, 1, 3, 700));
    ASSERT_TRUE(writeCorrection(session(), lp03(), grossRow, 1, 1, 1234.5));
    EXPECT_DOUBLE_EQ(listValue(1, 1), 1234.50);

    // The run is dated 18 March, yet the header must keep 15 March in DATA_REJ. Component 3 is a
    // typed one, so its 700 survives and also enters the gross, 3000 + 700 = 3700; the 1234.50
    // written over the computed gross is lost.
    ASSERT_EQ(run(march(), false, kMarch15.addDays(3)), RunOutcome::Done);
    EXPECT_DOUBLE_EQ(listValue(1, 3), 700.00);  // a typed value carries over
    EXPECT_DOUBLE_EQ(listValue(1, 1), 3700.00); // a computed one is calculated again
    EXPECT_DOUBLE_EQ(value("PSKL", "KOD", 1, "WARTOSC", "SKLADNIK", 3), 700.0);
    EXPECT_EQ(count("LSS"), 8);
    store::Cursor& h = cursor("LST");
    ASSERT_TRUE(h.goTop());
    EXPECT_EQ(dateOf(h, "DATA_REJ"), QDate(2017, 3, 15));
    EXPECT_EQ(textOf(h, "STATUS"), "N");
    EXPECT_EQ(count("LST"), 1);
}

TEST_F(Lists, TemplateChangesAddRowsMoveRowsAndKeepRowsOfEmployeesNoLongerThere)
{
    ASSERT_EQ(run(march(), true), RunOutcome::Done);
    // Component 4 moves to position 9, component 5 joins, employee 2 leaves the template.
    component(5, "S", "", 0, 20);
    store::Cursor& items = cursor("SZ_SL");
    for ((void)items.goTop(); !items.eof(); (void)items.skip())
        if (numberOf(items, "KOD") == 4) {
            ASSERT_TRUE(items.replace("POZYCJA", 9));
        }
    templateItem("SZ_SL", 5, 5);
    store::Cursor& people = cursor("SZ_PL");
    for ((void)people.goTop(); !people.eof(); (void)people.skip())
        if (numberOf(people, "KOD") == 2) {
            ASSERT_TRUE(people.deleteRecord());
        }
    // Calculation would give employee 2 a gross of 3000, so finding 1 after the next run proves
    // that the rows of someone outside the template were not calculated again.
    ASSERT_TRUE(writeCorrection(session(), lp03(), employeeLines(session(), {false, lp03(), {}, {}}, 2)[0].rekord, 2, 1, 1.0));

    ASSERT_EQ(run(march(), false), RunOutcome::Done);
    EXPECT_DOUBLE_EQ(listValue(1, 4), 150.0); // one row, at its new position
    EXPECT_DOUBLE_EQ(listValue(1, 5), 20.0);
    EXPECT_DOUBLE_EQ(listValue(2, 1), 1.0); // untouched
    EXPECT_EQ(listValue(2, 5), -1);
    // Employee 1 now has five rows and employee 2 keeps the old four, 9 in all, while ILOSC counts
    // just the one employee still in the template.
    EXPECT_EQ(count("LSS"), 9);
    const std::vector<ListLine> lines = employeeLines(session(), {false, lp03(), {}, {}}, 1);
    ASSERT_EQ(lines.size(), 5u);
    // Lines come by position, so component 5 at position 5 now stands before component 4 at
    // position 9.
    EXPECT_EQ(lines.back().kodS, 4);
    EXPECT_EQ(lines.back().pozS, 9);
    store::Cursor& h = cursor("LST");
    ASSERT_TRUE(h.goTop());
    EXPECT_EQ(numberOf(h, "ILOSC"), 1);
}

TEST_F(Lists, ANewListNeedsAFreeSymbolAmongTheOpenListsAndAFirmMonth)
{
    // A closed list of the month does not hold the symbol.
    addRecord(cursor("A_LST"), {{"ROK", 2017}, {"MIESIAC", 3}, {"SYMBOL", text("LP03")}, {"NUM_EWID", 1}});
    ASSERT_EQ(run(march(), true), RunOutcome::Done);
    shown.shown.clear();
    EXPECT_EQ(run(march(), true), RunOutcome::Refused);
    EXPECT_EQ(shown.messages(), QStringList{"Lista o takim symbolu już w tym miesiącu istnieje..."});

    // No calendar for the month: nothing written, the totals rebuilt from the earlier year.
    const int rows = count("LSS");
    // LP03 is free in both months, so it is the calendar that stops the run. Month 13 has no name,
    // hence the two spaces in its message. Taking 2016 first and 2017 second means rebuiltFrom
    // holds another year before each run, so each check proves a fresh call of the hook.
    for (auto [year, month, expected] : {std::tuple{2016, 3, "Niezdefiniowano kalendarza za miesiac: MARZEC - 2016"},
                                         std::tuple{2017, 13, "Niezdefiniowano kalendarza za miesiac:  - 2017"}}) {
        shown.shown.clear();
        ListForm f = march();
        f.year = year;
        f.month = month;
        EXPECT_EQ(run(f, true), RunOutcome::NoCalendar);
        EXPECT_EQ(shown.messages(), QStringList{QString::fromUtf8(expected)});
        EXPECT_EQ(rebuiltFrom, year);
    }
    EXPECT_EQ(count("LST"), 1);
    EXPECT_EQ(count("LSS"), rows);
}

TEST_F(Lists, AnEmptyEmployeeTemplateGivesAHeaderWithNoEmployees)
{
    // A template header without any SZ_PL items. The run still counts as done and writes a list
    // header, with no rows behind it.
    addRecord(cursor("SZ_P"), {{"SYMBOL", text("0002")}});
    ListForm f = march();
    f.employeeTemplate = QStringLiteral("0002");
    ASSERT_EQ(run(f, true), RunOutcome::Done);
    EXPECT_EQ(count("LSS"), 0);
    store::Cursor& h = cursor("LST");
    ASSERT_TRUE(h.goTop());
    EXPECT_EQ(numberOf(h, "ILOSC"), 0);
}

TEST_F(Lists, ZeroingClearsFlaggedTypedComponentsOfEveryEmployee)
{
    component(6, "D", "", 0);
    store::Cursor& skl = cursor("SKL");
    for ((void)skl.goTop(); !skl.eof(); (void)skl.skip())
        if (numberOf(skl, "POZYCJA") == 3) {
            // Component 3 alone gets the flag, so the values of components 6 and 1 have to
            // survive. Employee 7 shows that zeroing goes by the standing values and not by the
            // templates.
            ASSERT_TRUE(skl.replace("ZEROWANY", text("T")));
        }
    standing(2, 3, 80);
    standing(7, 3, 90); // in no template
    standing(1, 6, 60); // "D", not flagged
    standing(1, 1, 10); // "O"
    store::Cursor& pskl = cursor("PSKL");
    ASSERT_TRUE(pskl.goTop());
    // A start date is planted on the first standing record to show that zeroing blanks DATA_OD as
    // well as the value.
    ASSERT_TRUE(pskl.replace("DATA_OD", store::Date{2017, 1, 1}));

    ASSERT_TRUE(zeroTemporary(session()));
    EXPECT_EQ(value("PSKL", "KOD", 1, "WARTOSC", "SKLADNIK", 3), 0);
    EXPECT_EQ(value("PSKL", "KOD", 2, "WARTOSC", "SKLADNIK", 3), 0);
    EXPECT_EQ(value("PSKL", "KOD", 7, "WARTOSC", "SKLADNIK", 3), 0);
    EXPECT_EQ(value("PSKL", "KOD", 1, "WARTOSC", "SKLADNIK", 6), 60);
    EXPECT_EQ(value("PSKL", "KOD", 1, "WARTOSC", "SKLADNIK", 1), 10);
    ASSERT_TRUE(pskl.goTop());
    EXPECT_TRUE(dateOf(pskl, "DATA_OD").isNull());
}

TEST_F(Lists, ANewListIsProposedForToday)
{
    // Added after 0001 but sorted before it, so the proposal must pick the first template by
    // symbol and not by order of entry.
    addRecord(cursor("SZ_S"), {{"SYMBOL", text("0000")}}); // first in symbol order
    const ListForm f = proposeNewList(session(), QDate(2017, 3, 15));
    EXPECT_EQ(f.month, 3);
    EXPECT_EQ(f.year, 2017);
    EXPECT_EQ(f.symbol, "LP03");
    EXPECT_EQ(f.name, "Lista za MARZEC 2017");
    EXPECT_EQ(f.componentTemplate, "0000");
    EXPECT_EQ(f.employeeTemplate, "0001");
    EXPECT_EQ(f.algorithmSet, 1);
    EXPECT_EQ(f.parameterSet, 1);
    EXPECT_EQ(f.listDate, QDate(2017, 3, 15));
}

// ---- Closing, reopening, deleting, correcting ----

class ListMoves : public Lists {
protected:
    void SetUp() override
    {
        Lists::SetUp();
        ASSERT_EQ(run(march(), true), RunOutcome::Done);
    }
    // Reads the header added last, which is the bottom record once no index order is set. The
    // cursor stays on that record, and the closing test goes on reading fields from it without
    // moving.
    ClosedList latestClosed()
    {
        store::Cursor& a = cursor("A_LST");
        (void)a.setOrder(0);
        (void)a.goBottom();
        return {dateOf(a, "DATA"), textOf(a, "GODZ"), int(numberOf(a, "NUM_EWID"))};
    }
};

TEST_F(ListMoves, ClosingMovesTheWholeListUnderAStampAndReopeningBringsItBack)
{
    int number = 0;
    ASSERT_EQ(closeList(session(), lp03(), QDateTime(QDate(2017, 3, 31), QTime(14, 5, 9)), &number),
              MoveResult::Done);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(count("LST"), 0);
    EXPECT_EQ(count("LSS"), 0);
    EXPECT_EQ(count("A_SKL"), 8);
    const ClosedList stamp = latestClosed();
    EXPECT_EQ(stamp.data, QDate(2017, 3, 31));
    EXPECT_EQ(stamp.godz, "14:05:09");
    store::Cursor& a = cursor("A_LST");
    EXPECT_EQ(textOf(a, "STATUS").trimmed(), "");
    EXPECT_EQ(dateOf(a, "DATA_ZAM"), QDate(2017, 3, 31));
    EXPECT_EQ(trimmedOf(a, "NAZWA"), "Lista za MARZEC 2017");
    EXPECT_EQ(numberOf(a, "ILOSC"), 2);

    ShownList closed{true, lp03(), stamp, {}};
    // The 1 asks for component 1 beside each name, so Anna appears with her gross of 3000. In
    // employeeLines the same place holds an employee code, and the second line of employee 1 is
    // the contribution.
    const std::vector<ListEmployee> people = listEmployees(session(), closed, 1);
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[0].opisPrac, "adamska Anna"); // case ignored in the order
    EXPECT_EQ(people[0].wartosc, 3000);
    EXPECT_EQ(people[1].zrodlo, "OLD");
    EXPECT_EQ(employeeLines(session(), closed, 1)[1].wartosc, 479.85);

    ASSERT_EQ(reopenList(session(), stamp), MoveResult::Done);
    EXPECT_EQ(count("A_LST"), 0);
    EXPECT_EQ(count("A_SKL"), 0);
    EXPECT_DOUBLE_EQ(listValue(1, 2), 479.85);
    store::Cursor& h = cursor("LST");
    ASSERT_TRUE(h.goTop());
    EXPECT_EQ(textOf(h, "STATUS"), "N");
    EXPECT_TRUE(dateOf(h, "DATA_ZAM").isNull());
    EXPECT_EQ(dateOf(h, "DATA_REJ"), QDate(2017, 3, 15));

    // The archive is empty again after the reopening, yet this closing gets number 2: a number
    // once given stays used even when its list leaves the archive.
    ASSERT_EQ(closeList(session(), lp03(), QDateTime(QDate(2017, 4, 1), QTime(8, 0, 0)), &number), MoveResult::Done);
    EXPECT_EQ(number, 2);
}

TEST_F(ListMoves, RegistrationNumbersAreNeverGivenTwiceAlsoAfterAPack)
{
    // Ten archived headers, two of them deleted, the highest number 10.
    store::Cursor& a = cursor("A_LST");
    for (int n = 1; n <= 10; ++n) {
        addRecord(a, {{"ROK", 2016}, {"MIESIAC", n}, {"SYMBOL", text("LP")}, {"NUM_EWID", n}});
        if (n == 4 || n == 7) {
            ASSERT_TRUE(a.deleteRecord());
        }
    }
    // Asking for the next number does not use it up, since the closing below receives the same 11.
    EXPECT_EQ(nextRegistrationNumber(session()), 11);
    int number = 0;
    ASSERT_EQ(closeList(session(), lp03(), kMarch15, &number), MoveResult::Done);
    EXPECT_EQ(number, 11);
    // The list goes back to the open ones and the archive is packed: number 11 is gone from
    // the table, yet it is not given again.
    ASSERT_EQ(reopenList(session(), latestClosed()), MoveResult::Done);
    // The path is taken while the table is still open. Packing needs the table to itself, so the
    // session's own A_LST has to be closed before the exclusive open.
    const std::string path = a.table().path();
    ASSERT_TRUE(session().close("A_LST"));
    {
        auto exclusive = store::Table::open(path, {true});
        ASSERT_TRUE(exclusive);
        // Packing renumbers the records that remain, so the index is attached first to be brought
        // into line with them.
        ASSERT_TRUE(store::attachStructuralIndex(**exclusive));
        ASSERT_TRUE((*exclusive)->pack());
    }
    folder.open("ARCH_LST", "A_LST");
    EXPECT_EQ(count("A_LST"), 8);
    // Going by the table alone, the highest number left is 10 and the answer would be 11 again.
    // Getting 12 shows that the last number given is also kept outside the table.
    EXPECT_EQ(nextRegistrationNumber(session()), 12);
}

TEST_F(ListMoves, AKeptRegistrationNumberOutOfRangeRefusesTheClosing)
{
    // Dropping the last part of the path leaves the folder of the archive table, where the kept
    // number lies.
    const QString kept = QString::fromStdString(cursor("A_LST").table().path()).section(u'/', 0, -2) +
                         QStringLiteral("/NUM_EWID.MEM");
    // The first value is the largest 32-bit integer, so adding 1 would overflow; a NaN and 1e300
    // fit no integer at all; 999999 is the last number of six digits, and its successor 1000000
    // needs seven.
    for (double bad : {2147483647.0, std::numeric_limits<double>::quiet_NaN(), 1e300, 999999.0}) {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeMem({MemEntry{QStringLiteral("NUM_EWID"), bad, 6, 0}}));
        // Closed before the call, so that the bytes have left the buffer when closeList reads the
        // file.
        f.close();
        shown.shown.clear();
        int number = -1;
        EXPECT_EQ(closeList(session(), lp03(), kMarch15, &number), MoveResult::Refused) << bad;
        ASSERT_FALSE(shown.shown.empty());
        EXPECT_TRUE(shown.shown.back().text.contains(QStringLiteral("NUM_EWID.MEM")));
        // Nothing is archived and the list is still open, which also lets the next value in the
        // loop start from the same state.
        EXPECT_EQ(count("A_LST"), 0);
        EXPECT_EQ(count("LST"), 1);
    }
}

TEST_F(ListMoves, ReopeningOntoAnOpenListOfTheSameNameIsRefused)
{
    ASSERT_EQ(closeList(session(), lp03(), kMarch15), MoveResult::Done);
    ASSERT_EQ(run(march(), true), RunOutcome::Done); // a new LP03 takes the closed one's symbol
    shown.shown.clear();
    // Both lists must come out complete, 8 archived rows and 8 open ones, instead of being merged
    // under one symbol.
    EXPECT_EQ(reopenList(session(), latestClosed()), MoveResult::Refused);
    EXPECT_EQ(shown.messages(), QStringList{"Lista o takim symbolu już w tym miesiącu istnieje..."});
    EXPECT_EQ(count("A_LST"), 1);
    EXPECT_EQ(count("A_SKL"), 8);
    EXPECT_EQ(count("LSS"), 8);
}

TEST_F(ListMoves, AMoveThatCannotHoldTheArchiveLeavesTheListOpenAndWhole)
{
    // Holds a file lock on the archive rows until the end of the test. The closing cannot write
    // there, so it has to give up with the header and rows still in the open tables and none in
    // the archive.
    zep::testing::HeldElsewhere other(cursor("A_SKL").table().path(), zep::testing::HeldElsewhere::Lock::File);
    ASSERT_TRUE(other.holding());
    EXPECT_EQ(closeList(session(), lp03(), kMarch15), MoveResult::Refused);
    EXPECT_EQ(count("LST"), 1);
    EXPECT_EQ(count("LSS"), 8);
    EXPECT_EQ(count("A_LST"), 0);
    EXPECT_EQ(count("A_SKL"), 0);
}

TEST_F(ListMoves, AClosingThatCannotKeepItsNumberLeavesTheListOpenAndSaysSoInPolish)
{
    // The settings file of the number can be neither read nor written: a folder stands in its
    // place. The closing stops before anything is written and names the file.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("NUM_EWID.MEM")));
    shown.shown.clear();
    EXPECT_NE(closeList(session(), lp03(), kMarch15), MoveResult::Done);
    // Exactly one message is expected, so a failure deeper down must not be reported a second time
    // by its caller.
    ASSERT_EQ(shown.messages().size(), 1);
    EXPECT_TRUE(shown.messages()[0].contains(QStringLiteral("NUM_EWID.MEM"))) << shown.messages()[0].toStdString();
    EXPECT_TRUE(shown.messages()[0].startsWith(QStringLiteral("Nie można"))) << shown.messages()[0].toStdString();
    EXPECT_EQ(count("LST"), 1);
    EXPECT_EQ(count("LSS"), 8);
    EXPECT_EQ(count("A_LST"), 0);
    EXPECT_EQ(count("A_SKL"), 0);
}

TEST_F(ListMoves, AMoveCutShortAfterItsNewHeaderLeavesTheListOpenAndWhole)
{
    // A close stopped after the archived header was written: rows and header in both places.
    ASSERT_EQ(closeList(session(), lp03(), kMarch15), MoveResult::Done);
    store::Cursor& askl = cursor("A_SKL");
    for ((void)askl.goTop(); !askl.eof(); (void)askl.skip())
        ASSERT_NE(copyRecord(askl.table(), askl.recno(), cursor("LSS").table(),
                             {"ROK", "MIESIAC", "SYMBOL", "DATA_REJ", "GODZINA", "POZ_P", "KOD_P", "POZ_S", "KOD_S",
                              "WARTOSC"}),
                  0u);
    store::Cursor& alst = cursor("A_LST");
    ASSERT_TRUE(alst.goTop());
    // The copy takes DATA_REJ and GODZINA along, so the open and the archived header carry the
    // same registration time. Year, month and symbol would not be enough to pair them, because the
    // header added below shares all three.
    ASSERT_NE(copyRecord(alst.table(), alst.recno(), cursor("LST").table(),
                         {"ROK", "MIESIAC", "SYMBOL", "NAZWA", "DATA_REJ", "GODZINA"}, {{"STATUS", "N"}}),
              0u);
    // Another closed list of that name, made at another time, is not a copy.
    addRecord(alst, {{"ROK", 2017}, {"MIESIAC", 3}, {"SYMBOL", text("LP03")}, {"NUM_EWID", 7},
                     {"DATA_REJ", store::Date{2017, 2, 1}}});

    // One move is settled: the archived header and its 8 rows go, the open copy stays, and the
    // unrelated header numbered 7 remains. A second call finds nothing to do and returns 0, so
    // repeating it is harmless.
    EXPECT_EQ(settleInterruptedMoves(session()), 1);
    EXPECT_EQ(count("LST"), 1);
    EXPECT_EQ(count("LSS"), 8);
    EXPECT_EQ(count("A_SKL"), 0);
    EXPECT_EQ(count("A_LST"), 1);
    EXPECT_DOUBLE_EQ(listValue(1, 2), 479.85);
    EXPECT_EQ(settleInterruptedMoves(session()), 0);
    EXPECT_EQ(closeList(session(), lp03(), kMarch15.addDays(1)), MoveResult::Done);
}

TEST_F(ListMoves, DeletingAndRemovingTouchOnlyTheirOwnRows)
{
    ListForm second = march();
    second.symbol = QStringLiteral("LP3B");
    ASSERT_EQ(run(second, true), RunOutcome::Done);
    ASSERT_EQ(closeList(session(), {2017, 3, QStringLiteral("LP3B")}, kMarch15), MoveResult::Done);
    ASSERT_EQ(run(second, true), RunOutcome::Done); // LP3B open and closed

    // There are 16 open rows at this point, 8 for each list. Removing employee 1 from LP03 takes 4
    // and deleting the open LP3B takes 8, which leaves 4. The closed LP3B shares the symbol but
    // keeps its own header and 8 rows.
    ASSERT_EQ(removeEmployee(session(), lp03(), 1), MoveResult::Done);
    EXPECT_EQ(listValue(1, 1), -1);
    EXPECT_DOUBLE_EQ(listValue(1, 1, "LP3B"), 3500.0);
    EXPECT_DOUBLE_EQ(listValue(2, 1), 3000.0);

    ASSERT_EQ(deleteOpenList(session(), {2017, 3, QStringLiteral("LP3B")}), MoveResult::Done);
    EXPECT_EQ(count("LST"), 1);
    EXPECT_EQ(count("LSS"), 4);
    EXPECT_EQ(count("A_LST"), 1);
    EXPECT_EQ(count("A_SKL"), 8);
}

TEST_F(ListMoves, ACorrectionWritesTheRowAndAnExistingStandingValueOnly)
{
    const std::vector<ListLine> lines = employeeLines(session(), {false, lp03(), {}, {}}, 2);
    ASSERT_EQ(lines.size(), 4u);
    // A typed component such as the bonus at index 2 is marked T, while the computed gross at
    // index 0 has an empty mark.
    EXPECT_EQ(lines[2].def, "T");
    EXPECT_EQ(lines[0].def, "");
    // Employee 2 has no standing bonus: only the row changes.
    const double before = count("PSKL");
    // The correction must not create a standing value where there was none, so the number of PSKL
    // records is compared before and after.
    ASSERT_TRUE(writeCorrection(session(), lp03(), lines[2].rekord, 2, 3, 1234.5));
    EXPECT_DOUBLE_EQ(listValue(2, 3), 1234.50);
    EXPECT_EQ(count("PSKL"), before);
    // A row that is no longer the employee's is not written.
    shown.shown.clear();
    // The record belongs to employee 2 but the call names employee 1, as happens when a remembered
    // record number is out of date. The row is checked against the employee before writing, and
    // the user gets a message.
    EXPECT_FALSE(writeCorrection(session(), lp03(), lines[2].rekord, 1, 3, 5));
    EXPECT_EQ(shown.messages().size(), 1);
    EXPECT_DOUBLE_EQ(listValue(2, 3), 1234.50);
}

// Comma and point both work as the decimal sign, spaces around the number are ignored and an empty
// box means 0. 9999999,99 is the largest amount that fits; an eighth digit, a third decimal, a
// second point or a letter gives no value at all, which is different from 0.
TEST(ListCorrection, TheBoxTakesSevenDigitsAndTwoDecimalsWithAComma)
{
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1234,5", 1234.50}, {"1234.56", 1234.56}, {"9999999,99", 9999999.99}, {"-12,5", -12.5},
        {" 7 ", 7.0},        {"", 0.0},            {"12345678", std::nullopt}, {"1,234", std::nullopt},
        {"1.2.3", std::nullopt}, {"12a", std::nullopt}};
    for (const auto& [typed, expected] : cases) {
        const std::optional<double> got = parseCorrection(QString::fromLatin1(typed));
        ASSERT_EQ(got.has_value(), expected.has_value()) << typed;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *expected) << typed;
        }
    }
}

// Letter case, order and other letters do not matter, so "xda" grants both rights. D without A
// grants neither.
TEST(ListRights, ReopenNeedsAAndUnlockingNeedsAAndD)
{
    const std::tuple<const char*, bool, bool> cases[] = {
        {"", false, false}, {"A", true, false}, {"D", false, false}, {"AD", true, true}, {"xda", true, true}};
    for (const auto& [rights, reopen, unlock] : cases) {
        EXPECT_EQ(mayReopen(QString::fromLatin1(rights)), reopen) << rights;
        EXPECT_EQ(mayUnlockCorrections(QString::fromLatin1(rights)), unlock) << rights;
    }
}

// The month is padded to two digits and trailing spaces of the name are cut. With an empty folder
// the export path is the bare name, with no separator in front; otherwise a backslash joins the
// two.
TEST(ListNames, CaptionAndExportPath)
{
    const ShownList l{false, {2017, 3, QStringLiteral("LP03")}, {}, QStringLiteral("Lista za MARZEC 2017   ")};
    EXPECT_EQ(listCaption(l), "2017-03 [LP03]  Lista za MARZEC 2017");
    EXPECT_EQ(exportBaseName(l), "2017-03-LP03");
    EXPECT_EQ(exportPath(QString(), exportBaseName(l)), "2017-03-LP03");
    EXPECT_EQ(exportPath(QStringLiteral("c:\\raporty"), exportBaseName(l)), "c:\\raporty\\2017-03-LP03");
}

} // namespace
} // namespace zep::payroll
