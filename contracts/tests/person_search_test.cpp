/*
 * Checks how a person is found in PRAC and handed on as public variables. The fixture fills a
 * table with three people for each test; a test then drives one PersonSearch over the shared
 * cursor and reads the record where the cursor stopped. The search object carries first_s from one
 * call to the next, so the order of calls within a test matters.
 */
#include "contracts/person_search.h"
#include "personnel/fields.h"
#include "personnel/tests/fixture.h"
#include "shared/lib/pubvars.h"

#include <gtest/gtest.h>

namespace zep::contracts {
namespace {

using personnel::numberOf;
using personnel::testing::addRecord;
using personnel::testing::DataFolder;

class PersonSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        addRecord(prac, {{"KOD", 16}, {"NAZWA", "KOWALSKI"}, {"NAZWISKO", "Kowalski"},
                         {"IMIE", "Jan"}, {"PESEL", "80010112345"}, {"STATUS", "AKT"},
                         {"KOD_POCZT", "00-001"}, {"MIASTO", "Warszawa"}, {"ADRES", "Polna 1"}});
        addRecord(prac, {{"KOD", 3}, {"NAZWA", "NOWAK"}, {"NAZWISKO", "Nowak"}, {"IMIE", "Ewa"},
                         {"INF_DOD", "zastępuje p. KOWAL"}});
        addRecord(prac, {{"KOD", 12}, {"NAZWA", "12ABC"}, {"NAZWISKO", "Zieliński"},
                         {"MIASTO", "Kowalewo"}, {"ADRES", "ul. 16 Maja"}});
        (void)prac.setOrder(0);
    }
    // 0 stands for "not found": the cursor is then at the end, and no record of the fixture has
    // that number.
    int kod() { return prac.eof() ? 0 : int(numberOf(prac, "KOD")); }

    // Declared before prac, since members are initialised in order and prac is bound to what
    // folder.add() returns.
    DataFolder folder;
    store::Cursor& prac = folder.add("PRAC");
    PersonSearch search;
};

TEST_F(PersonSearchTest, Typing)
{
    // Digits count as a number only when a person has it: "16" does, "99" ends at no one. "12a"
    // falls to the short name 12ABC, and " nowa" reaches NOWAK despite the blank and the case.
    struct {
        const char* text;
        bool byNumber;
        int kod;
    } cases[] = {{"16", true, 16}, {"12a", false, 12}, {" nowa", false, 3},
                 {"99", false, 0}, {"XYZ", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared before each case, so the last check shows that typed() itself sets it, even when
        // nobody is found.
        search.first_s = false;
        EXPECT_EQ(search.typed(prac, QString::fromUtf8(c.text)), c.byNumber);
        EXPECT_EQ(kod(), c.kod);
        EXPECT_TRUE(search.first_s);
    }
}

TEST_F(PersonSearchTest, TextSearchOnePerClickThenRearms)
{
    // Natural order: 16 (name), 3 (additional information), 12 (town).
    std::vector<int> found;
    for (int click = 0; click < 6; ++click) {
        search.text(prac, QStringLiteral("kowal"));
        found.push_back(kod());
    }
    EXPECT_EQ(found, (std::vector<int>{16, 3, 12, 0, 0, 16}));

    // Digits that are no person number: the first holder from the top at every click.
    for (int click = 0; click < 2; ++click) {
        search.text(prac, QStringLiteral("001"));
        EXPECT_EQ(kod(), 16);
    }
    // A number found as such.
    search.text(prac, QStringLiteral("12"));
    EXPECT_EQ(kod(), 12);
}

TEST_F(PersonSearchTest, PickedPersonResults)
{
    search.typed(prac, QStringLiteral("16"));
    setPickedPerson(prac);
    EXPECT_DOUBLE_EQ(pub().number(QStringLiteral("glob_odb")), 16);
    EXPECT_EQ(pub().text(QStringLiteral("glob_nazwa_1")).trimmed(), QStringLiteral("Kowalski"));
    EXPECT_EQ(pub().text(QStringLiteral("glob_nazwa_2")).trimmed(), QStringLiteral("Jan"));
    EXPECT_EQ(pub().text(QStringLiteral("glob_nazwa_3")),
              QStringLiteral("00-001 Warszawa            "));
    EXPECT_EQ(pub().text(QStringLiteral("glob_akt")), QStringLiteral("AKT"));

    // The search fails and leaves the cursor at the end; the results of the person picked before
    // must then give way to 0 and empty text.
    search.typed(prac, QStringLiteral("XYZ"));
    setPickedPerson(prac);
    EXPECT_DOUBLE_EQ(pub().number(QStringLiteral("glob_odb")), 0);
    EXPECT_EQ(pub().text(QStringLiteral("glob_pesel")), QString());
}

} // namespace
} // namespace zep::contracts
