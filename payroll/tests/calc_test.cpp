/*
 * Runs payroll formulas against a temporary data folder and checks the stored numbers, the
 * substituted formula text and the messages. The fixture prepares parameters, day totals and a
 * March 2024 calendar; the tests add algorithms, components and list rows, then let
 * ListCalculation evaluate one formula with oblicz or a whole employee with policz_dla. Results go
 * into the shared ALG, PSKL and LSS tables, so the order in which employees are calculated affects
 * the figures. The last test forks a process that holds locks, to see when CalculationLock refuses
 * a run.
 */
#include "payroll/calc.h"
#include "payroll/calc_lock.h"
#include "payroll/tests/calc_fixture.h"

#include "shared/lib/calendar_month.h"
#include "shared/store/table.h"

#include <source_location>
#include <sys/wait.h>
#include <unistd.h>

namespace zep::payroll {
namespace {

using testing::addRecord;
using testing::text;

class Calculation : public testing::CalcFolder {
protected:
    void SetUp() override
    {
        // Must come first: it opens the tables that the records below are added to.
        CalcFolder::SetUp();
        for (auto [kod, value] : std::initializer_list<std::pair<int, double>>{
                 {1, 400}, {2, 12.5}, {3, 100}, {4, 0}, {5, -3.25}, {6, 0.000001}})
            parameter(kod, value);
        // Employee 1 has day totals for March 2024; 2 was hired on the 10th and has none; 3 was
        // dismissed in January.
        addRecord(cursor("UDN"), {{"KOD", 1}, {"ROK", 2024}, {"MIESIAC", 3}, {"DNI_000", 18}, {"DNI_040", 3}});
        addRecord(cursor("PRAC"), {{"KOD", 1}, {"DATA_ZAT", store::Date{2015, 1, 1}}});
        // 10 March 2024 is a Sunday, so the working days from then on are the 11th to 15th, 18th
        // to 22nd and 25th to 29th: 15.
        addRecord(cursor("PRAC"), {{"KOD", 2}, {"DATA_ZAT", store::Date{2024, 3, 10}}});
        addRecord(cursor("PRAC"), {{"KOD", 3}, {"DATA_ZAT", store::Date{2020, 5, 4}},
                                   {"DATA_ZWOL", store::Date{2024, 1, 31}}});
        // Only March 2024 gets a calendar. Working days counted for an employee without day totals
        // come from it, and a month without one counts 0 working days.
        ASSERT_TRUE(dod_kal_m(session(), 2024, 3, QStringLiteral("F"), 0));
    }

    // The last line of the description: the formula as it was evaluated.
    static QString evaluatedText() { return pub().text(QStringLiteral("glob_er_ops")).section(u'\r', -1); }

    // The 20 working days differ on purpose from the calendar's 21, so a result shows its source:
    // @DRRR@ takes 20 from here, while @D000@ without day totals falls back to the calendar.
    const MonthCounts counts{31, 20};
};

TEST_F(Calculation, TokensEnterTheFormulaAsTheirValues)
{
    struct Case {
        const char* formula;
        int employee;
        const char* substituted;
        double result;
    };
    // Spaces inside a marker are ignored, but its letter is case-sensitive: @p001@ gives 0. After
    // D, letters other than the exact RRR or MMM act like D000, hence 18 for both @DXYZ@ and
    // @Dmmm@. An unknown number gives 0 without a message.
    const Case cases[] = {
        {"@P001@*@D000@/@DRRR@", 1, "(400.0)*(18.0)/(20.0)", 360},
        {"@P002@", 1, "(12.5)", 12.5},
        {"@P003@+@P004@", 1, "(100.0)+(0.0)", 100},
        {"@P005@", 1, "(-3.25)", -3.25},
        {"@P006@*1000000", 1, "(0.000001)*1000000", 1},
        {"@P  1@+@P1  @+@P001@", 1, "(400.0)+(400.0)+(400.0)", 1200},
        {"@p001@+@X001@", 1, "(0.0)+(0.0)", 0},
        {"@P999@", 1, "(0.0)", 0},
        {"@D040@+@D041@", 1, "(3.0)+(0.0)", 3},
        {"@DMMM@", 1, "(31.0)", 31},
        {"@DXYZ@+@Dmmm@", 1, "(18.0)+(18.0)", 36},
        {"@D-01@", 1, "(0.0)", 0},
        {"   @P001@ + 1", 1, "   (400.0) + 1", 401},
        {"@S007@", 1, "(0.0)", 0},
        // without day totals the present working days come from the calendar
        {"@D000@+@D001@", 2, "(15.0)+(0.0)", 15}, // from the 10th: three full weeks
        {"@D000@", 3, "(21.0)", 21},              // dismissed in January: not narrowed
        {"@D000@", 4, "(21.0)", 21},              // not in PRAC: the whole month
    };
    ListCalculation calc(session(), 2024, 3, QStringLiteral("LP03"), counts);
    ASSERT_TRUE(calc.isReady()) << calc.error().toStdString();
    for (const Case& c : cases) {
        // The evaluation has to precede evaluatedText(), which reads the description that this
        // call leaves in the public variable glob_er_ops.
        const Decimal v = calc.oblicz(1, c.employee, QString::fromUtf8(c.formula));
        EXPECT_EQ(evaluatedText(), QString::fromUtf8(c.substituted)) << c.formula;
        EXPECT_DOUBLE_EQ(v.toDouble(), c.result) << c.formula;
    }
    EXPECT_TRUE(shown.messages().isEmpty());

    EXPECT_EQ(monthCounts(session(), 2024, 3).workingDays, 21);
    EXPECT_EQ(monthCounts(session(), 2024, 2).days, 29);
    EXPECT_EQ(monthCounts(session(), 2024, 2).workingDays, 0); // no firm month
    EXPECT_EQ(tokenText(100).value(), QStringLiteral("100.0"));
    // A value that rounds to zero loses its minus sign. The next case shows the rounding to seven
    // decimals, with the half going up.
    EXPECT_EQ(tokenText(-0.00000004).value(), QStringLiteral("0.0"));
    EXPECT_EQ(tokenText(1.23456785).value(), QStringLiteral("1.2345679"));
    EXPECT_FALSE(tokenText(1e12).has_value()); // 12 digits before the point
}

TEST_F(Calculation, FormulasSumTheYearOfOtherLists)
{
    for (const char* symbol : {"LP01", "LP03"}) {
        // The month is the last digit of the symbol: LP01 is a January list and LP03 a March one.
        const int month = symbol[3] - '0';
        addRecord(cursor("LST"), {{"ROK", 2024}, {"MIESIAC", month}, {"SYMBOL", text(symbol)}, {"STATUS", text("N")}});
        listRow(2024, month, symbol, 1, 4, month == 1 ? 1000 : 500);
    }
    // SUM_ROK takes no year, list or employee as arguments; it finds them in these public
    // variables. With LP03 as the current list its 500 is left out, so the sum is 1000 from LP01,
    // plus 400 from parameter 1.
    const std::pair<const char*, PubValue> context[] = {
        {"akt_rok", 2024.0}, {"akt_mies", 3.0}, {"akt_list", QStringLiteral("LP03")}, {"akt_prac", 1.0}};
    for (const auto& [name, v] : context)
        pub().declare(QString::fromLatin1(name), v);
    ListCalculation calc(session(), 2024, 3, QStringLiteral("LP03"), counts);
    EXPECT_DOUBLE_EQ(calc.oblicz(1, 1, QStringLiteral("SUM_ROK(4)+@P001@")).toDouble(), 1400);
    EXPECT_DOUBLE_EQ(calc.oblicz(1, 1, QStringLiteral("sum_rok(0)")).toDouble(), 0);
    // The public variables outlive the test unless released. Without them the same formula yields
    // 0 and shows no message.
    for (const auto& [name, v] : context)
        pub().release(QString::fromLatin1(name));
    EXPECT_DOUBLE_EQ(calc.oblicz(1, 1, QStringLiteral("sum_rok(4)")).toDouble(), 0);
    EXPECT_TRUE(shown.messages().isEmpty());
}

TEST_F(Calculation, EmployeesAreCalculatedIntoTheSetTheStandingValuesAndTheList)
{
    algorithm(1, "@P001@*@D000@/@DRRR@");
    algorithm(2, "@P001@/3");
    algorithm(3, "@A001@+1");
    // Algorithms run in number order, so 3 is already new here while 7 and 5 still hold their old
    // values: 361*10 + 1000/1000 + 0 = 3611.
    algorithm(5, "@A003@*10+@A007@/1000+@A005@");
    algorithm(6, "   ", 55);     // blank: 0, not evaluated
    algorithm(7, "@D000@", 1000); // what the previous calculation left
    // Component 10 has no standing value and counts as 0; component 3 still has its standing 5,
    // because the algorithms run before the standing values are rewritten. The result is 5,
    // although component 3 ends at 1000.
    algorithm(8, "@S010@+@S003@");

    component(1, "O", "A", 1);
    // Type "P" takes the number as a parameter, not an algorithm: the list row gets 12.5 from
    // parameter 2, not 133.33 from algorithm 2.
    component(2, "O", "P", 2);
    component(3, "S", "A", 0, 1000);
    component(4, "D");
    component(5, "O", "A", 5);
    component(6, "D");
    // Algorithm 99 does not exist, so the standing 3 becomes 0. Standing value 8, which has no
    // component at all, is zeroed too.
    component(9, "O", "A", 99);
    component(10, "S", "A", 0, 1000);
    component(11, "O", "A", 2);

    for (auto [comp, v] : std::initializer_list<std::pair<int, double>>{
             {1, 7}, {3, 5}, {4, 250.5}, {9, 3}, {8, 4}, {11, 0}})
        standing(1, comp, v);
    // Each row starts at 99, so a row the calculation skipped would show. Row 7 has no component
    // and row 6 is individual without a standing value; both must end at 0.
    for (int comp : {1, 2, 3, 4, 5, 6, 7, 10, 11})
        listRow(2024, 3, "LP03", 1, comp, 99);
    listRow(2024, 3, "LP04", 1, 1, 99); // another list
    listRow(2024, 3, "ŻŁ", 1, 1, 99);   // a symbol in Polish letters
    listRow(2024, 3, "LP03", 2, 1, 99); // the next employee

    ListCalculation calc(session(), 2024, 3, QStringLiteral("LP03"), counts);
    ASSERT_TRUE(calc.isReady());
    calc.policz_dla(1);

    struct Expect {
        int kod;
        double value;
    };
    // 400/3 is kept with a different precision in each table: 133.33333 in the algorithm set,
    // 133.3333 in the standing values and 133.33 on the list.
    for (Expect e : {Expect{1, 360}, {2, 133.33333}, {3, 361}, {5, 3611}, {6, 0}, {7, 18}, {8, 5}})
        EXPECT_DOUBLE_EQ(value("ALG", "KOD", e.kod, "WARTOSC"), e.value) << "algorithm " << e.kod;
    for (Expect e : {Expect{1, 360}, {3, 1000}, {4, 250.5}, {9, 0}, {8, 0}, {11, 133.3333}})
        EXPECT_DOUBLE_EQ(value("PSKL", "SKLADNIK", e.kod, "WARTOSC"), e.value) << "standing " << e.kod;
    for (Expect e : {Expect{1, 360}, {2, 12.5}, {3, 1000}, {4, 250.5}, {5, 3611}, {6, 0}, {7, 0}, {10, 1000},
                     {11, 133.33}})
        EXPECT_DOUBLE_EQ(value("LSS", "KOD_S", e.kod, "WARTOSC", "KOD_P", 1), e.value) << "list row " << e.kod;
    EXPECT_DOUBLE_EQ(value("LSS", "KOD_P", 2, "WARTOSC"), 99);
    int untouched = 0;
    store::Cursor& lss = cursor("LSS");
    for ((void)lss.goTop(); !lss.eof(); (void)lss.skip())
        untouched += lss.get("SYMBOL")->text() == "LP04" && lss.get("WARTOSC")->number() == 99;
    EXPECT_EQ(untouched, 1);
    ListCalculation polish(session(), 2024, 3, QStringLiteral("ŻŁ"), counts);
    // ref_lst alone fills the list from results already stored, without evaluating the algorithms
    // again. The symbol is compared below with its padding to four characters.
    polish.ref_lst(1);
    int polishRows = 0;
    for ((void)lss.goTop(); !lss.eof(); (void)lss.skip())
        polishRows += lss.get("SYMBOL")->text() == "ŻŁ  " && lss.get("WARTOSC")->number() == 360;
    EXPECT_EQ(polishRows, 1);

    // The next employee sees this employee's results of algorithms numbered from its own up.
    calc.policz_dla(2);
    // Employee 2 has 15 days: 400*15/20 = 300. Algorithm 5 reads employee 1's leftovers from 7 and
    // from itself: 301*10 + 18/1000 + 3611 = 6621.018.
    for (Expect e : {Expect{1, 300}, {3, 301}, {5, 6621.018}, {7, 15}})
        EXPECT_DOUBLE_EQ(value("ALG", "KOD", e.kod, "WARTOSC"), e.value) << "algorithm " << e.kod;
    EXPECT_DOUBLE_EQ(value("LSS", "KOD_P", 2, "WARTOSC"), 300);
    EXPECT_TRUE(shown.messages().isEmpty()) << shown.messages().join(u'\n').toStdString();
}

TEST_F(Calculation, AFaultyFormulaGivesZeroWithAMessageAndTheRunGoesOn)
{
    // The algorithms start at 7, so a 0 afterwards proves that a fault overwrites the old result
    // instead of leaving it.
    algorithm(1, "@P001@*", 7, "PODSTAWA");
    algorithm(2, "@P001@/@P004@", 7);
    algorithm(3, "@P01@+1", 7);
    algorithm(4, "10^13", 7);
    algorithm(5, "FOPEN(1)", 7);
    algorithm(6, "@P001@+1", 7);

    ListCalculation calc(session(), 2024, 3, QStringLiteral("LP03"), counts);
    calc.policz_dla(12);
    for (int kod = 1; kod <= 5; ++kod)
        EXPECT_DOUBLE_EQ(value("ALG", "KOD", kod, "WARTOSC"), 0) << kod;
    EXPECT_DOUBLE_EQ(value("ALG", "KOD", 6, "WARTOSC"), 401);

    const QStringList m = shown.messages();
    ASSERT_EQ(m.size(), 5);
    const QString cr(u'\r');
    EXPECT_EQ(m[0], QStringLiteral("Error: 1231 > BŁĄD ALGORYTMU") + cr + cr + QStringLiteral("Pracownik:   12") + cr +
                        QStringLiteral("Numer algorytmu:          1") + cr +
                        QStringLiteral("Nazwa algorytmu: PODSTAWA") + QString(32, u' ') + cr + cr +
                        QStringLiteral("@P001@*").leftJustified(254) + cr + cr + QStringLiteral("(400.0)*"));
    // The column counts in the substituted text "(400.0)/(0.0)", where the slash is the eighth
    // character; in the formula as typed it is the seventh.
    EXPECT_TRUE(m[1].startsWith(QStringLiteral("Błąd formuły: Dzielenie przez zero (kolumna 8) > BŁĄD ALGORYTMU")));
    EXPECT_TRUE(m[2].startsWith(QStringLiteral("Błąd formuły: Niepoprawny znacznik @ (kolumna 1)")));
    EXPECT_TRUE(m[3].startsWith(QStringLiteral("Błąd formuły: Wynik nie mieści się w polu WARTOSC")));
    EXPECT_TRUE(m[4].startsWith(QStringLiteral("Błąd formuły: Nieznana nazwa FOPEN")));
    // The last evaluation was sound: its description stays.
    EXPECT_TRUE(pub().text(QStringLiteral("glob_er_ops")).endsWith(QStringLiteral("(400.0)+1")));
}

TEST_F(Calculation, AListValueTooWideIsReportedAndStoredAsZero)
{
    // The algorithm's own field takes this number, so the single message comes from the narrower
    // list field.
    algorithm(1, "10000000");
    component(1, "O", "A", 1);
    listRow(2024, 3, "LP03", 1, 1, 5);
    ListCalculation calc(session(), 2024, 3, QStringLiteral("LP03"), counts);
    calc.policz_dla(1);
    EXPECT_DOUBLE_EQ(value("LSS", "KOD_S", 1, "WARTOSC"), 0);
    ASSERT_EQ(shown.messages().size(), 1);
    EXPECT_TRUE(shown.messages()[0].contains(QStringLiteral("nie mieści się w polu WARTOSC")));
}

// Another workstation (a child process) holds the set or the list header.
class HeldElsewhere {
public:
    // The default argument is evaluated at the call, so a failed hold is reported with the line of
    // the test that asked for it.
    template <typename Hold>
    HeldElsewhere(const std::string& path, Hold hold, std::source_location where = std::source_location::current())
    {
        EXPECT_EQ(::pipe(m_toChild), 0);
        EXPECT_EQ(::pipe(m_toParent), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            // The child opens the table itself, and the handle stays in scope until the process
            // ends, which keeps the lock while the child waits for its byte. It answers 'E' when
            // the table does not open or the lock is refused.
            auto table = store::Table::open(path);
            char c = table && hold(**table) ? 'L' : 'E';
            (void)!::write(m_toParent[1], &c, 1);
            (void)!::read(m_toChild[0], &c, 1);
            ::_exit(0);
        }
        char got = 0;
        // Blocks until the child has reported, so the test never tries its own lock before the
        // other one is in place.
        EXPECT_EQ(::read(m_toParent[0], &got, 1), 1);
        EXPECT_EQ(got, 'L') << where.line();
    }
    ~HeldElsewhere()
    {
        const char go = 'G';
        (void)!::write(m_toChild[1], &go, 1);
        // Waiting for the child to end guarantees that its locks are gone before the next block
        // starts.
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        for (int fd : {m_toChild[0], m_toChild[1], m_toParent[0], m_toParent[1]})
            ::close(fd);
    }

private:
    int m_toChild[2];
    int m_toParent[2];
    pid_t m_pid = 0;
};

TEST_F(Calculation, OneRunPerSetAndPerListAcrossWorkstations)
{
    addRecord(cursor("LST"), {{"ROK", 2024}, {"MIESIAC", 3}, {"SYMBOL", text("LP03")}, {"STATUS", text("N")}});
    // Puts the header into the file before another process opens it by path.
    ASSERT_TRUE(cursor("LST").flush());
    {
        HeldElsewhere other(cursor("ALG").table().path(), [](store::Table& t) { return bool(t.lockFile()); });
        CalculationLock lock(session());
        EXPECT_FALSE(lock.acquire(2024, 3, QStringLiteral("LP03")));
        ASSERT_EQ(shown.messages().size(), 1);
        EXPECT_TRUE(shown.messages()[0].contains(QStringLiteral("zestawem algorytmów")));
    }
    {
        // The list held by another workstation's run, whatever its set.
        HeldElsewhere other(cursor("LST").table().path(), [](store::Table& t) {
            return t.lockKey(ListHold::key(2024, 3, QStringLiteral("LP03"), false)) &&
                   t.lockKey(ListHold::key(2024, 3, QStringLiteral("LP03"), true));
        });
        CalculationLock lock(session());
        EXPECT_FALSE(lock.acquire(2024, 3, QStringLiteral("LP03")));
        ASSERT_EQ(shown.messages().size(), 2);
        EXPECT_TRUE(shown.messages()[1].contains(QStringLiteral("Ta lista płac jest właśnie naliczana")));
        // The refused attempt leaves the lock object usable. Only LP03 is held elsewhere and the
        // algorithm set is free, so LP04 succeeds.
        EXPECT_TRUE(lock.acquire(2024, 3, QStringLiteral("LP04"))); // another list, same process
    }
    {
        // The lock ends with this block; the hold taken after it succeeds only if the destructor
        // has released the set.
        CalculationLock lock(session());
        ASSERT_TRUE(lock.acquire(2024, 3, QStringLiteral("LP03")));
        algorithm(1, "1+1"); // the holder writes on
        ListCalculation calc(session(), 2024, 3, QStringLiteral("LP03"), counts);
        calc.policz_dla(1);
        EXPECT_DOUBLE_EQ(value("ALG", "KOD", 1, "WARTOSC"), 2);
    }
    // Released: another workstation may take the set.
    HeldElsewhere after(cursor("ALG").table().path(), [](store::Table& t) { return bool(t.lockFile()); });
}

} // namespace
} // namespace zep::payroll
