/*
 * Checks the employee register's view of PRAC: opening, searching, changing the sort order,
 * returning to a remembered place, and the text listing the months with an own calendar. The
 * register functions work on a shared cursor and show their result as its current record and
 * order, so the tests set both before a call and read both after it.
 */
#include "personnel/fields.h"
#include "personnel/register.h"
#include "personnel/tests/fixture.h"
#include "shared/lib/conv.h"

#include <gtest/gtest.h>

using namespace zep;
using namespace zep::personnel;
using zep::personnel::testing::DataFolder;
using zep::personnel::testing::addRecord;

namespace {

// The records are in neither code nor name order, so a wrong sort order shows up as a wrong
// current employee.
class Register : public ::testing::Test {
protected:
    void SetUp() override
    {
        prac = &data.add("PRAC");
        // The register's blank record, which openRegister has to hide.
        addRecord(*prac, {{"KOD", 0}});
        addRecord(*prac, {{"KOD", 12}, {"NAZWA", "NOWAK"}, {"PESEL", "80010112345"}});
        addRecord(*prac, {{"KOD", 3}, {"NAZWA", "KOWALSKI"}, {"PESEL", "12345678901"}});
        addRecord(*prac, {{"KOD", 4}, {"NAZWA", "ADAMSKA"}, {"PESEL", "75020254321"}});
    }
    // Gives -1 after the last row, since code 0 is a real value in this table.
    int currentKod() { return prac->eof() ? -1 : static_cast<int>(numberOf(*prac, "KOD")); }

    DataFolder data;
    store::Cursor* prac = nullptr;
};

TEST_F(Register, OpensInSortNameOrderWithoutTheBlankRecord)
{
    openRegister(*prac);
    EXPECT_EQ(prac->order(), orderNazwa());
    EXPECT_EQ(currentKod(), 4);
    int rows = 0;
    for ((void)prac->goTop(); !prac->eof(); (void)prac->skip())
        ++rows;
    // Four records were added; the one with code 0 is not counted.
    EXPECT_EQ(rows, 3);
}

TEST_F(Register, SearchBySortNameCodeAndPesel)
{
    struct Case {
        const char* typed;
        int startKod;   // the employee current before the search
        int expectKod;  // -1: after the last row
        int expectOrder;
    };
    // The search tries sort name, then code, then PESEL, and the order left behind tells which
    // step ended it. "1234" is no code but begins 12345678901, so employee 3 is found.
    const Case cases[] = {
        {" kow ", 12, 3, orderNazwa()},
        {"12", 4, 12, orderKod()},       // no sort name begins with 12: the code
        {"3", 4, 3, orderKod()},
        {"1234", 4, 3, orderPesel()},    // no code 1234: the PESEL
        {"99", 4, 4, orderPesel()},      // nothing: back to the employee that was current
        {"XYZ", 4, -1, orderNazwa()},    // letters found nowhere: after the last row
        {"0", 4, -1, orderNazwa()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        openRegister(*prac);
        (void)prac->setOrder(orderKod());
        // Seeking needs code order; switching to name order afterwards keeps the same record
        // current.
        ASSERT_TRUE(*prac->seek(str(c.startKod, 6).toStdString()));
        (void)prac->setOrder(orderNazwa());
        searchRegister(*prac, QString::fromUtf8(c.typed));
        EXPECT_EQ(currentKod(), c.expectKod);
        EXPECT_EQ(prac->order(), c.expectOrder);
    }
}

TEST_F(Register, SortCycleByTagName)
{
    openRegister(*prac);
    (void)prac->setOrder(orderKod());
    ASSERT_TRUE(*prac->seek("    12"));
    // From code order the cycle runs to sort name, PESEL and back to code, with the employee
    // unchanged.
    const int expected[] = {orderNazwa(), orderPesel(), orderKod()};
    for (int order : expected) {
        sortCycle(*prac);
        EXPECT_EQ(prac->order(), order);
        EXPECT_EQ(currentKod(), 12);
    }
    (void)prac->setOrder(4);
    // An order outside the cycle, like tag 4 or no order at all, leads to code order.
    sortCycle(*prac);
    EXPECT_EQ(prac->order(), orderKod());
    (void)prac->setOrder(0);
    sortCycle(*prac);
    EXPECT_EQ(prac->order(), orderKod());
}

TEST_F(Register, PlaceIsPutBack)
{
    openRegister(*prac);
    (void)prac->skip();
    // The second row by name is KOWALSKI, code 3. The last row by code is 12, so the steps below
    // really move away.
    const RegisterPlace place = rememberPlace(*prac);
    const int kod = currentKod();
    (void)prac->setOrder(orderKod());
    (void)prac->goBottom();
    restoreRecordAndOrder(*prac, place);
    EXPECT_EQ(currentKod(), kod);
    EXPECT_EQ(prac->order(), orderNazwa());
}

TEST(OwnCalendar, MonthsOfTheYear)
{
    DataFolder data;
    store::Cursor& day = data.add("FREE_DAY");
    for (int month : {1, 2, 5})
        addRecord(day, {{"ROK", 2017}, {"MIESIAC", month}, {"TYP_GRAF", "P"}, {"KOD", 7}});
    // A row of type "F" with code 0 belongs to no employee, so March must not appear for employee
    // 7.
    addRecord(day, {{"ROK", 2017}, {"MIESIAC", 3}, {"TYP_GRAF", "F"}, {"KOD", 0}});
    for (int month = 1; month <= 12; ++month)
        addRecord(day, {{"ROK", 2017}, {"MIESIAC", month}, {"TYP_GRAF", "P"}, {"KOD", 8}});
    // The separator also follows the last month.
    EXPECT_EQ(ownCalendarMonths(day, 7, 2017), QStringLiteral("01, 02, 05, "));
    // Twelve months are replaced by one phrase for the whole year.
    EXPECT_EQ(ownCalendarMonths(day, 8, 2017), QStringLiteral("kalendarz indywidualny - cały rok"));
    EXPECT_EQ(ownCalendarMonths(day, 7, 2016), QString());
}

} // namespace
