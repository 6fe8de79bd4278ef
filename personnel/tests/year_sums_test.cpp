/*
 * Checks the yearly payroll sums, the narrowing of a tax period and the creation of an output
 * file. Rows are written straight into the open and closed list tables, so a test controls the
 * year, month, employee and component of each value, and unwanted rows carry amounts that would
 * visibly spoil the total. Besides the results, the tests check where the functions leave the
 * cursors, since they work on the tables of a shared session.
 */
#include "personnel/fields.h"
#include "personnel/tests/absence_fixture.h"
#include "personnel/year_sums.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace zep;
using namespace zep::personnel;
using zep::personnel::testing::DataFolder;
using zep::personnel::testing::addRecord;
using zep::personnel::testing::on;

namespace {

// Open and closed lists of 2017 for employees 7 and 8, built directly in the tables.
struct Lists {
    // Must stay the first member: the cursor references below are initialised from it, and members
    // are initialised in the order of declaration.
    DataFolder data;
    store::Cursor& lst = data.add("LISTY_PL");
    store::Cursor& lss = data.add("LISTY_SK");
    store::Cursor& alst = data.add("ARCH_LST");
    store::Cursor& askl = data.add("ARCH_SKL");
    store::Cursor& prac = data.add("PRAC");

    void openList(int year, int month, const char* symbol, const char* status = "N")
    {
        addRecord(lst, {{"ROK", year}, {"MIESIAC", month}, {"SYMBOL", symbol}, {"STATUS", status}});
    }
    void openValue(int year, int month, const char* symbol, int kod, int pos, int skl, double value)
    {
        addRecord(lss, {{"ROK", year}, {"MIESIAC", month}, {"SYMBOL", symbol}, {"KOD_P", kod},
                        {"POZ_S", pos}, {"KOD_S", skl}, {"WARTOSC", value}});
    }
    void closedList(int year, int month, const char* symbol, int number, store::Date closed)
    {
        addRecord(alst, {{"ROK", year}, {"MIESIAC", month}, {"SYMBOL", symbol}, {"STATUS", " "},
                         {"DATA", closed}, {"GODZ", "10:00:00"}, {"NUM_EWID", number}});
    }
    // The values repeat the year, month, closing date, hour and number that closedList writes, but
    // the symbol is always LP. A list named LP2K still gets its values summed, so the symbol does
    // not have to agree.
    void closedValue(int year, int month, int number, store::Date closed, int kod, int pos, int skl,
                     double value)
    {
        addRecord(askl, {{"ROK", year}, {"MIESIAC", month}, {"SYMBOL", "LP"}, {"KOD_P", kod},
                         {"POZ_S", pos}, {"KOD_S", skl}, {"WARTOSC", value}, {"DATA", closed},
                         {"GODZ", "10:00:00"}, {"NUM_EWID", number}});
    }
};

TEST(SumRok, OpenAndClosedListsOfTheYearButTheOneInHand)
{
    Lists t;
    // Open lists: January (summed), February (being calculated), March with status "X" (not
    // an open list), a list of 2016 (another year).
    t.openList(2017, 1, "LP01");
    t.openValue(2017, 1, "LP01", 7, 1, 5, 100.10);
    t.openValue(2017, 1, "LP01", 7, 2, 5, 999); // the component twice: the first row counts
    t.openValue(2017, 1, "LP01", 8, 1, 5, 50);  // another employee
    t.openList(2017, 2, "LP02");
    t.openValue(2017, 2, "LP02", 7, 1, 5, 200);
    t.openList(2017, 3, "LP03", "X");
    t.openValue(2017, 3, "LP03", 7, 1, 5, 400);
    t.openList(2016, 12, "LP12");
    t.openValue(2016, 12, "LP12", 7, 1, 5, 800);
    // Month 0 of the year counts too.
    t.openList(2017, 0, "LP00");
    t.openValue(2017, 0, "LP00", 7, 1, 5, 0.01);
    // Closed lists: the month in hand is summed, other components are not.
    t.closedList(2017, 2, "LP2K", 12, on(2017, 3, 5));
    t.closedValue(2017, 2, 12, on(2017, 3, 5), 7, 1, 5, 30.20);
    t.closedValue(2017, 2, 12, on(2017, 3, 5), 7, 2, 6, 1000);
    t.closedList(2017, 4, "LP04", 13, on(2017, 5, 5));
    t.closedValue(2017, 4, 13, on(2017, 5, 5), 7, 1, 5, 1.69);

    // Record 3 under order 2 is neither the first row nor a natural end of a walk, so a cursor
    // that is not restored shows up below.
    ASSERT_TRUE(t.lst.setOrder(2));
    ASSERT_TRUE(t.lst.go(3));
    const ListContext context{2017, 2, QStringLiteral("LP02"), 7};
    // 100.10 (January) + 0.01 (month 0) + 30.20 (closed February) + 1.69 (closed April) = 132.00.
    // The 200 of LP02 is left out because the context names that list as the one in hand.
    EXPECT_DOUBLE_EQ(sum_rok(t.data.session(), context, 5), 132.00);
    EXPECT_EQ(t.lst.recno(), 3u); // put back where it stood
    EXPECT_EQ(t.lst.order(), 2);

    // Component 6 has a single row, in the closed February list.
    EXPECT_DOUBLE_EQ(sum_rok(t.data.session(), context, 6), 1000.00);
    EXPECT_DOUBLE_EQ(sum_rok(t.data.session(), {2017, 2, QStringLiteral("LP02"), 8}, 5), 50.00);
    // Nothing calculated yet in the run, or no component: 0.
    EXPECT_DOUBLE_EQ(sum_rok(t.data.session(), {2017, 2, QStringLiteral("    "), 7}, 5), 0.0);
    EXPECT_DOUBLE_EQ(sum_rok(t.data.session(), {0, 0, QStringLiteral("LP02"), 7}, 5), 0.0);
    EXPECT_DOUBLE_EQ(sum_rok(t.data.session(), context, 0), 0.0);
}

TEST(JestZep, NarrowsThePeriodToEmploymentAndClosedMonths)
{
    // A null `dismissed` means still employed; `from` and `to` are the period expected after the
    // call.
    struct Case {
        const char* name;
        QDate hired, dismissed;
        std::vector<int> closedMonths;
        bool expected;
        QDate from, to;
    };
    // The start moves up to the hiring day when that falls within the year. The end is the
    // dismissal day unless closed values exist in a later month: dismissal on 15 May with values
    // in June gives 30 June. Without closed values the answer is false, yet the period is still
    // narrowed, here to 1 February - 31 August.
    const std::vector<Case> cases = {
        {"hired in March, still employed", QDate(2017, 3, 1), QDate(), {3, 4}, true, QDate(2017, 3, 1),
         QDate(2017, 12, 31)},
        {"dismissed 15 May, values in June", QDate(2010, 1, 1), QDate(2017, 5, 15), {5, 6}, true,
         QDate(2017, 1, 1), QDate(2017, 6, 30)},
        {"dismissed 15 May, values up to May", QDate(2010, 1, 1), QDate(2017, 5, 15), {4, 5}, true,
         QDate(2017, 1, 1), QDate(2017, 5, 15)},
        {"no closed values", QDate(2017, 2, 1), QDate(2017, 8, 31), {}, false, QDate(2017, 2, 1),
         QDate(2017, 8, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh tables for each case, so that closed months of one case cannot lengthen the period
        // of the next.
        Lists t;
        addRecord(t.prac, {{"KOD", 7}, {"DATA_ZAT", toStoreDate(c.hired)}, {"DATA_ZWOL", toStoreDate(c.dismissed)}});
        for (int m : c.closedMonths)
            t.closedValue(2017, m, m, on(2017, m, 28), 7, 1, 5, 10);
        // If this row were counted, the May dismissals would end on 30 November and the case
        // without values would return true.
        t.closedValue(2017, 11, 99, on(2017, 11, 28), 8, 1, 5, 10); // another employee
        t.closedValue(2016, 12, 98, on(2016, 12, 28), 7, 1, 5, 10); // another year
        ASSERT_TRUE(t.prac.goTop());
        // Passed in as the whole year and changed in place by the call.
        Pit11Period period{QDate(2017, 1, 1), QDate(2017, 12, 31)};
        EXPECT_EQ(jest_ZEP(t.data.session(), 7, 2017, period), c.expected);
        EXPECT_EQ(period.from, c.from);
        EXPECT_EQ(period.to, c.to);
        EXPECT_EQ(t.prac.recno(), 1u);
    }
}

TEST(GetSklZep, AddsFourComponentsAndSubtractsTheFifth)
{
    Lists t;
    const store::Date d = on(2017, 2, 1);
    t.closedValue(2017, 1, 1, d, 7, 1, 10, 100);
    t.closedValue(2017, 1, 1, d, 7, 2, 11, 20.5);
    t.closedValue(2017, 1, 1, d, 7, 3, 12, 7.25);
    t.closedValue(2017, 2, 2, d, 7, 1, 10, 100);
    t.closedValue(2017, 2, 2, d, 8, 1, 10, 5000); // another employee
    t.closedValue(2016, 2, 3, d, 7, 1, 10, 5000); // another year
    t.closedValue(2017, 2, 2, d, 7, 4, 0, 5000);  // no component

    // 100 + 20.5 - 7.25 from January and 100 from February give 213.25.
    EXPECT_DOUBLE_EQ(get_skl_ZEP(t.data.session(), 7, 2017, {10, 11, 0, 0, 12}), 213.25);
    // c5 among c1..c4 is added; a component twice among c1..c4 adds once per row.
    EXPECT_DOUBLE_EQ(get_skl_ZEP(t.data.session(), 7, 2017, {10, 10, 0, 0, 10}), 200.0);
    // A zero argument means an unused place: it does not match the row above that has component 0
    // and the value 5000.
    EXPECT_DOUBLE_EQ(get_skl_ZEP(t.data.session(), 7, 2017, {0, 0, 0, 0, 0}), 0.0);
    // Unlike the list cursor in the sum_rok test, this one is not put back but stays after its
    // last row.
    EXPECT_TRUE(t.askl.eof());
}

TEST(OpenFd, CreatesOrEmptiesTheFile)
{
    DataFolder data;
    const QString file = data.path() + QStringLiteral("/FIRMA000.KDU");
    {
        // The inner block closes the file, so the old contents are on disk before open_fd opens it
        // again.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents");
    }
    const int fd = open_fd(file);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "AB", 2), 2);
    ::close(fd);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Without truncation the two bytes would overwrite only the beginning and leave "ABd
    // contents".
    EXPECT_EQ(f.readAll(), QByteArray("AB"));

    // A missing folder is not created; the caller gets -1 and must test for it before writing.
    EXPECT_EQ(open_fd(data.path() + QStringLiteral("/no/such/folder/x.kdu")), -1);
}

} // namespace
