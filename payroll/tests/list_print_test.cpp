/*
 * Checks the payroll list printout against a small list whose rows can be summed by hand. The
 * employment text is tested as a plain function of two dates and a month. The table tests set
 * options, call buildListPrintout on the fixture's open list and read the result: the detailed
 * form fills lines, the horizontal one employees and titles. Checks by line or employee index rely
 * on the order asserted just before them, so a change to the fixture rows shifts those numbers.
 */
#include "payroll/tests/list_print_fixture.h"

#include <gtest/gtest.h>

namespace zep::payroll {
namespace {

// The employment dates are cut to the month, and the text stays empty when the cut leaves the
// whole month: a hire on 10 March gives 03.10 - 03.31, a hire in 2010 with no end gives nothing.
// February 2016 runs to the 29th, a leap year.
TEST(ListPrintEmployment, TextCoversThePartOfTheMonthEmployed)
{
    struct Case {
        QDate hired, end;
        int year, month;
        const char* text;
    } cases[] = {
        {QDate(2017, 3, 10), QDate(), 2017, 3, "2017.03.10 - 2017.03.31"},
        {QDate(2010, 1, 1), QDate(2017, 3, 20), 2017, 3, "2017.03.01 - 2017.03.20"},
        {QDate(2010, 1, 1), QDate(), 2017, 3, ""},
        {QDate(), QDate(), 2017, 3, ""},                       // no hire date counts as before
        {QDate(2017, 3, 1), QDate(2017, 3, 31), 2017, 3, ""}, // the whole month, both ends on its edges
        {QDate(2016, 2, 15), QDate(2016, 5, 1), 2016, 2, "2016.02.15 - 2016.02.29"},
        {QDate(2017, 3, 5), QDate(2017, 3, 6), 2017, 3, "2017.03.05 - 2017.03.06"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(employmentWithin(c.hired, c.end, c.year, c.month), QString::fromUtf8(c.text))
            << c.hired.toString().toStdString() << " " << c.end.toString().toStdString();
}

class ListPrintTables : public testing::ListPrintFolder {};

TEST_F(ListPrintTables, DetailedListHasEmployeesByNameThenComponentTotals)
{
    ListPrintOptions o;
    o.detailed = true;
    ListPrintout p;
    ASSERT_TRUE(buildListPrintout(session(), list, o, p));
    // Employees by name (code 9 has no record: a blank name first), lines in template order.
    std::vector<std::pair<int, int>> order;
    for (const PrintLine& l : p.lines)
        order.push_back({l.kodP, l.kodS});
    const std::vector<std::pair<int, int>> expected = {
        {9, 10}, {9, 90}, {2, 10}, {2, 20}, {2, 90}, {3, 10}, {3, 30}, {3, 90}, {4, 20}, {4, 90},
        {1, 10}, {1, 90}, {0, 10}, {0, 20}, {0, 30}, {0, 90}};
    EXPECT_EQ(order, expected);

    // Index 10 is the first line of Żak: codes 9, 2, 3 and 4 take 2 + 3 + 3 + 2 lines before it.
    const PrintLine& zak = p.lines[10];
    EXPECT_EQ(zak.opisPrac, "Żak Łucja");
    EXPECT_EQ(zak.opisZatr, "2017.03.10 - 2017.03.31");
    EXPECT_EQ(zak.konto, "PL61109010140000071219812874");
    EXPECT_EQ(zak.dzial, "ADM-001");
    EXPECT_EQ(zak.opisSklad, "Płaca zasadnicza");
    EXPECT_EQ(p.lines[2].opisZatr, "2017.03.01 - 2017.03.20");
    EXPECT_EQ(p.lines[5].opisZatr, "");
    EXPECT_EQ(p.lines[0].opisPrac, " ");
    EXPECT_EQ(p.lines[0].dzial, "");

    // Employee lines end at index 11, so the totals start at 12 under code 0. Component 10 sums to
    // 100 + 50 + 200 + 1 = 351, the payout to 100 + 60 + 200 + 7 + 1 = 368.
    const PrintLine& total10 = p.lines[12];
    EXPECT_EQ(total10.suma, "X");
    EXPECT_EQ(total10.opisPrac, "SUMA");
    EXPECT_DOUBLE_EQ(total10.wartosc, 351);
    EXPECT_DOUBLE_EQ(p.lines[15].wartosc, 368);
    EXPECT_EQ(p.lines[15].wynik, "T");
    EXPECT_EQ(p.lines[14].druk, "");
    EXPECT_DOUBLE_EQ(p.sums.at(20).wartosc, 17);
    EXPECT_TRUE(p.employees.empty());
}

TEST_F(ListPrintTables, DepartmentFilterNarrowsLinesAndTotals)
{
    ListPrintOptions o;
    o.detailed = true;
    // Lower case on purpose: it has to match ADM-001, which leaves employees 1 and 3 and 100 + 200
    // = 300.
    o.department = QStringLiteral("adm-001");
    ListPrintout p;
    ASSERT_TRUE(buildListPrintout(session(), list, o, p));
    for (const PrintLine& l : p.lines)
        EXPECT_TRUE(l.kodP == 1 || l.kodP == 3 || l.suma == "X") << l.kodP;
    EXPECT_DOUBLE_EQ(p.sums.at(10).wartosc, 300);
    EXPECT_EQ(p.sums.count(20), 0u);

    o.department = QStringLiteral("XYZ-999");
    // The same printout object is passed again, so the build must drop the lines and sums of the
    // previous call.
    ASSERT_TRUE(buildListPrintout(session(), list, o, p));
    EXPECT_TRUE(p.lines.empty());
    EXPECT_TRUE(p.sums.empty());
}

TEST_F(ListPrintTables, HorizontalRowsTakeTheChosenColumnsByDepartment)
{
    ListPrintOptions o;
    o.columns[0] = 20;
    o.columns[2] = 10;
    o.columns[6] = 10; // named twice: only the first column takes it
    o.columns[4] = 0;
    o.columns[5] = 77; // names no component
    o.payout = 90;
    ListPrintout p;
    ASSERT_TRUE(buildListPrintout(session(), list, o, p));
    EXPECT_EQ(p.titles.size(), 16);
    EXPECT_EQ(p.titles[0], "Premia");
    EXPECT_EQ(p.titles[2], "Zasadn.");
    EXPECT_EQ(p.titles[4], "");
    EXPECT_EQ(p.titles[5], "");

    std::vector<int> codes;
    for (const PrintEmployee& e : p.employees)
        codes.push_back(e.kodP);
    EXPECT_EQ(codes, (std::vector<int>{9, 3, 1, 2, 4})); // by department, then by name
    // Both rows read Nowak Jan, so employees have to be kept apart by code and not by name.
    const PrintEmployee& nowak3 = p.employees[1];
    const PrintEmployee& nowak4 = p.employees[4];
    EXPECT_EQ(nowak3.opisPrac, nowak4.opisPrac);
    EXPECT_DOUBLE_EQ(nowak3.kw[2], 200);
    EXPECT_DOUBLE_EQ(nowak3.kw[6], 0);
    EXPECT_DOUBLE_EQ(nowak3.kw[4], 0);
    EXPECT_DOUBLE_EQ(nowak3.kwDw, 200);
    EXPECT_DOUBLE_EQ(nowak4.kw[0], 7);
    EXPECT_DOUBLE_EQ(nowak4.kw[2], 0);
    EXPECT_DOUBLE_EQ(nowak4.kwDw, 7);
    EXPECT_EQ(p.employees[3].konto, "");
    EXPECT_DOUBLE_EQ(p.employees[3].kw[0], 10);
}

} // namespace
} // namespace zep::payroll
