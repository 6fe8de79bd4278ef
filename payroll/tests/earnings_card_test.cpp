/*
 * Checks the earnings card of one employee: the months offered, the sums by component, their order
 * and the spreadsheet. The fixture creates employee 12 and four described components; each test
 * adds open or closed lists, and card() then asks for that employee's rows in 2017. Month 0 stands
 * for the whole year. Highlighted components come first in the order of their places, and the
 * others follow.
 */
#include "payroll/earnings_card.h"

#include "payroll/tests/declaration_fixture.h"
#include "payroll/tests/xls_text.h"
#include "personnel/table_walk.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zep::payroll {
namespace {

using testing::addRecord;
using testing::day;

class EarningsCardTest : public ::testing::Test {
protected:
    EarningsCardTest()
    {
        folder.person(12, "Kowalska", "Żaneta");
        for (auto [poz, opis] : {std::pair{10, "Płaca zasadnicza"}, {20, "Premia"}, {30, "Dodatek"}, {40, "Nagroda"}})
            addRecord(*folder.session().cursor("SKL"), {{"POZYCJA", poz}, {"OPIS", opis}});
    }
    // Writes a header and one row with the same stamp, so each call makes a whole list and needs a
    // `number` of its own.
    void closedList(int month, int number, int kod, int component, double value)
    {
        addRecord(*folder.session().cursor("A_LST"), {{"ROK", 2017}, {"MIESIAC", month}, {"SYMBOL", "LP"},
                                                       {"DATA", day(2017, month, 28)}, {"GODZ", "12:00:00"},
                                                       {"NUM_EWID", number}});
        addRecord(*folder.session().cursor("A_SKL"), {{"ROK", 2017}, {"MIESIAC", month}, {"SYMBOL", "LP"},
                                                       {"DATA", day(2017, month, 28)}, {"GODZ", "12:00:00"},
                                                       {"NUM_EWID", number}, {"KOD_P", kod}, {"KOD_S", component},
                                                       {"WARTOSC", value}});
    }
    std::vector<CardRow> card(int month, Highlighted h = {})
    {
        return kart_zar_rows(folder.session(), 12, 2017, month, h);
    }

    testing::DeclarationFolder folder;
};

TEST(EarningsCardMonths, SixtyMonthsBackFromToday)
{
    // The starting month counts as the first, so the last entry is 59 months before January 2017,
    // which is February 2012.
    const std::vector<CardMonth> m = cardMonths(QDate(2017, 1, 15), 60);
    ASSERT_EQ(m.size(), 60u);
    EXPECT_EQ(m.front().rok, 2017);
    EXPECT_EQ(m.front().miesiac, 1);
    EXPECT_EQ(m.front().opis_mies, "STYCZEŃ");
    EXPECT_EQ(m[1].rok, 2016);
    EXPECT_EQ(m[1].miesiac, 12);
    EXPECT_EQ(m.back().rok, 2012);
    EXPECT_EQ(m.back().miesiac, 2);
    EXPECT_EQ(cardPeriod(2017, 3), "MARZEC - 2017");
    EXPECT_EQ(cardPeriod(2017, 0), "2017 - cały rok");
    // The employee number is padded with zeros to six digits in the file name.
    EXPECT_EQ(cardSpreadsheetPath("c:\\moje", 12), "c:\\moje\\kart_zar_000012.xls");
}

TEST_F(EarningsCardTest, SumsOpenAndClosedListsOfThePeriod)
{
    folder.openList(2017, 3, "A");
    folder.openList(2017, 3, "B");
    folder.openList(2017, 4, "A");
    folder.openList(2017, 3, "Z", " "); // a header without the open status is no open list
    folder.openRow(2017, 3, "A", 12, 10, 1000);
    folder.openRow(2017, 3, "B", 12, 10, 1000);
    folder.openRow(2017, 3, "A", 13, 10, 777); // another employee
    folder.openRow(2017, 4, "A", 12, 10, 500);
    folder.openRow(2017, 3, "Z", 12, 10, 9999);
    folder.openRow(2017, 3, "A", 12, 20, 0);   // highlighted, only zero: absent
    closedList(3, 1, 12, 10, 1000);
    closedList(3, 2, 12, 30, 25.5);
    closedList(5, 3, 12, 40, 10);

    // The braces empty the places that are not set below, so that they highlight nothing.
    Highlighted h{};
    h[0] = 40;
    h[1] = 10;
    h[2] = 20;
    h[3] = 10; // a second place of one component: the first counts
    const std::vector<CardRow> march = card(3, h);
    ASSERT_EQ(march.size(), 2u);
    EXPECT_EQ(march[0].kod_s, 10);
    // Lists A and B and closed list 1 give 1000 each. The 777 of employee 13, the 500 of April and
    // the 9999 of list Z stay out.
    EXPECT_DOUBLE_EQ(march[0].wartosc, 3000.00);
    // The place is the index plus one: component 10 stands in h[1], and its repeat in h[3] changes
    // nothing.
    EXPECT_EQ(march[0].licz_porz, 2);
    EXPECT_EQ(march[0].znak, "X");
    EXPECT_EQ(march[0].opis_skl, "Płaca zasadnicza");
    EXPECT_EQ(march[1].kod_s, 30);
    // Components that are not highlighted share the number 999, which keeps them behind the
    // highlighted ones.
    EXPECT_EQ(march[1].licz_porz, 999);
    EXPECT_EQ(march[1].znak, " ");

    const std::vector<CardRow> year = card(0, h);
    // Component 40 appears only in May, so the yearly card adds it. Component 20 has no amount but
    // zero and is absent here too.
    ASSERT_EQ(year.size(), 3u);
    EXPECT_EQ(year[0].kod_s, 40); // highlighted first, in their places
    EXPECT_EQ(year[1].kod_s, 10);
    // The 3000 of March and the 500 of April.
    EXPECT_DOUBLE_EQ(year[1].wartosc, 3500.00);
    EXPECT_EQ(year[2].kod_s, 30);

    EXPECT_TRUE(card(6).empty());
    EXPECT_TRUE(kart_zar_rows(folder.session(), 12, 2016, 0, h).empty());
}

TEST_F(EarningsCardTest, LeavesTheSharedCursorsWhereTheyStood)
{
    folder.openList(2017, 3, "A");
    folder.openRow(2017, 3, "A", 12, 10, 1000);
    store::Cursor& lst = *folder.session().cursor("LST");
    // Puts the cursor in a known order and position, so that the checks at the end can tell
    // whether reading the card moved it.
    ASSERT_TRUE(lst.setOrder(0));
    ASSERT_TRUE(lst.goTop());
    const std::uint32_t at = lst.recno();
    // One row proves that LST was in fact used; otherwise an unmoved cursor would show nothing.
    ASSERT_EQ(card(3).size(), 1u);
    EXPECT_EQ(lst.order(), 0);
    EXPECT_EQ(lst.recno(), at);
}

TEST_F(EarningsCardTest, SpreadsheetHoldsEveryRowUnderTheFieldNames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kart_zar_000012.xls");
    std::vector<CardRow> rows = {{"X", 1, 40, "Nagroda łączna", 10}, {" ", 999, 10, "Płaca", 3000.5}};
    ASSERT_TRUE(writeCardSpreadsheet(path, rows));
    ASSERT_TRUE(writeCardSpreadsheet(path, rows)) << "overwritten without a question";
    const std::optional<QString> sheet = testing::xlsSheetText(path);
    // Only reading the file back needs the Python module, so both writes have been checked even
    // when the test is skipped here.
    if (!sheet)
        GTEST_SKIP() << "python3-xlrd missing";
    // The sheet keeps the rows in the order given and does not sort them. Number cells are
    // floating point, so 1 reads back as 1.0.
    EXPECT_EQ(sheet->toStdString(),
              "ZNAK|LICZ_PORZ|KOD_S|OPIS_SKL|WARTOSC\n"
              "X|1.0|40.0|Nagroda łączna|10.0\n"
              " |999.0|10.0|Płaca|3000.5\n");
}

} // namespace
} // namespace zep::payroll
