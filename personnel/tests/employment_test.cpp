/*
 * Checks the hiring and dismissal of employees, and the short card, deletion and search of the
 * employee picker, against one PRAC table with two employees. The fixture gives each test a fresh
 * folder, a cursor and scripted dialogs, so message counts start from zero. The functions share
 * the cursor: they find or use its current record, write to it and leave it there, and the checks
 * read the fields straight afterwards. Several tests therefore depend on the order of their steps,
 * with one call's stored state being the next call's starting point.
 */
#include "personnel/employee_picker.h"
#include "personnel/employment.h"
#include "personnel/fields.h"
#include "personnel/register.h"
#include "personnel/tests/fixture.h"
#include "testsupport/held_elsewhere.h"
#include "shared/lib/dialog_port.h"

#include <gtest/gtest.h>

using namespace zep;
using namespace zep::personnel;
using zep::personnel::testing::DataFolder;
using zep::testing::HeldElsewhere;
using zep::personnel::testing::addRecord;

namespace {

// googletest builds this object anew for each test, so records and messages of one test never
// reach another.
class Employment : public ::testing::Test {
protected:
    void SetUp() override
    {
        prac = &data.add("PRAC");
        // Starts with a department and a post, so that a hiring with those boxes empty can be seen
        // to clear them.
        addRecord(*prac, {{"KOD", 7}, {"NAZWISKO", "Nowak"}, {"IMIE", "Jan"}, {"NAZWA", "NOWAK"},
                          {"DZIAL", "ABC-DEF"}, {"STANOWISKO", "KIEROWNIK"}});
        addRecord(*prac, {{"KOD", 3}, {"NAZWISKO", "Adamska"}, {"IMIE", "Ewa"}, {"NAZWA", "ADAMSKA"}});
    }
    // Leaves the department and the post empty on purpose. With no end given, the end is an
    // invalid date, which stands for an empty box.
    Hiring hiring(bool fixedTerm, QDate end = QDate())
    {
        Hiring h;
        h.start = QDate(2017, 3, 1);
        h.fixedTerm = fixedTerm;
        h.end = end;
        h.etat1 = QStringLiteral("1");
        h.etat2 = QStringLiteral("2");
        h.hourly = true;
        h.pWarSzcz = QStringLiteral("A01");
        return h;
    }
    DataFolder data;
    store::Cursor* prac = nullptr;
    ScopedScriptedDialogs port;
};

TEST_F(Employment, TheEndOfAFixedTermEmployment)
{
    const QDate start(2017, 3, 1);
    // A fixed term never ends before it starts: with a start of 1 March 2017, an end of 1 February
    // 2017 is stored as 1 March 2017, while 28 February 2018 is kept.
    const struct {
        bool fixedTerm;
        QDate end;
        QDate stored;
    } cases[] = {
        {false, QDate(2018, 1, 1), QDate()},        // indefinite: no end, whatever was typed
        {true, QDate(), start},                     // no end date: the start date
        {true, QDate(2017, 2, 1), start},           // before the start: the start date
        {true, QDate(2018, 2, 28), QDate(2018, 2, 28)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(terminZat(hiring(c.fixedTerm, c.end)), c.stored) << c.end.toString().toStdString();
}

TEST_F(Employment, HiringThenDismissalThenHiringAgain)
{
    EXPECT_EQ(employeeDescription(*prac, 3).value_or(QString()), QStringLiteral("Adamska Ewa"));
    // An unknown code yields no value at all, as distinct from an empty description.
    EXPECT_FALSE(employeeDescription(*prac, 99));

    ASSERT_EQ(registerStart(*prac, 7, hiring(true, QDate(2018, 2, 28))), EmploymentResult::Done);
    // The lookup by code leaves the table in code order and on employee 7, which the field checks
    // below rely on.
    EXPECT_EQ(prac->order(), orderKod());
    EXPECT_EQ(numberOf(*prac, "KOD"), 7);
    EXPECT_EQ(trimmedOf(*prac, "STATUS"), QStringLiteral("AKT"));
    EXPECT_EQ(dateOf(*prac, "DATA_ZAT"), QDate(2017, 3, 1));
    // A fixed term is stored as "O"; the indefinite employment further down is stored as "B".
    EXPECT_EQ(trimmedOf(*prac, "FORMA"), QStringLiteral("O"));
    EXPECT_EQ(dateOf(*prac, "TERMIN_ZAT"), QDate(2018, 2, 28));
    // Comes from the hourly flag set in hiring().
    EXPECT_EQ(trimmedOf(*prac, "STAWKA"), QStringLiteral("G"));
    EXPECT_EQ(trimmedOf(*prac, "ETAT_2"), QStringLiteral("2"));
    EXPECT_EQ(trimmedOf(*prac, "P_WAR_SZCZ"), QStringLiteral("A01"));
    EXPECT_EQ(trimmedOf(*prac, "DZIAL"), QString()) << "an empty box clears the department";
    EXPECT_EQ(trimmedOf(*prac, "STANOWISKO"), QString());

    // A dismissal dated before the hiring is refused and changes nothing.
    EXPECT_EQ(registerStop(*prac, 7, {QDate(2017, 2, 28), QStringLiteral("x"), QString()}),
              EmploymentResult::BeforeHiring);
    // The message is the first of this test: the successful hiring before it showed none.
    ASSERT_EQ(port.messages().size(), 1);
    EXPECT_EQ(trimmedOf(*prac, "STATUS"), QStringLiteral("AKT"));

    // The refused attempt left the employee "AKT", so a dismissal with a later date still goes
    // through.
    ASSERT_EQ(registerStop(*prac, 7, {QDate(2017, 6, 30), QStringLiteral("porozumienie"),
                                       QStringLiteral("art. 30")}),
              EmploymentResult::Done);
    EXPECT_EQ(trimmedOf(*prac, "STATUS"), QStringLiteral("OLD"));
    EXPECT_EQ(dateOf(*prac, "DATA_ZWOL"), QDate(2017, 6, 30));
    EXPECT_EQ(trimmedOf(*prac, "POWOD"), QStringLiteral("porozumienie"));
    EXPECT_EQ(trimmedOf(*prac, "SPOSOB"), QStringLiteral("art. 30"));

    // Employed again: "AKT", the dismissal date gone, an indefinite employment.
    ASSERT_EQ(registerStart(*prac, 7, hiring(false, QDate(2019, 1, 1))), EmploymentResult::Done);
    EXPECT_EQ(trimmedOf(*prac, "STATUS"), QStringLiteral("AKT"));
    // Left in place, the old date would contradict the "AKT" status.
    EXPECT_FALSE(dateOf(*prac, "DATA_ZWOL").isValid());
    EXPECT_EQ(trimmedOf(*prac, "FORMA"), QStringLiteral("B"));
    // The 2019 end date passed in is ignored for an indefinite employment, and the 2018 date from
    // the first hiring is wiped.
    EXPECT_FALSE(dateOf(*prac, "TERMIN_ZAT").isValid());
}

TEST_F(Employment, AnUnknownCodeIsToldAndWritesNothing)
{
    EXPECT_EQ(registerStart(*prac, 99, hiring(false)), EmploymentResult::NotFound);
    EXPECT_EQ(registerStop(*prac, 99, {QDate(2017, 6, 30), {}, {}}), EmploymentResult::NotFound);
    // One message for each of the two failed calls.
    ASSERT_EQ(port.messages().size(), 2);
    EXPECT_TRUE(port.messages().front().contains(QStringLiteral("99")));
    (void)prac->go(1);
    // Record 1 is employee 7, whose status was blank from the start; neither call may have written
    // to whichever record was current.
    EXPECT_EQ(trimmedOf(*prac, "STATUS"), QString());
}

// ---- the employee picker's short card ----

TEST_F(Employment, ShortCardRightsAndProposedCode)
{
    // A single "A" or "D" in the text is enough, wherever it stands; "SZKB" has neither.
    const struct {
        const char* rights;
        bool may;
    } rights[] = {{"A", true}, {"D", true}, {"S,Z,A", true}, {"SZKB", false}, {"", false}};
    for (const auto& r : rights)
        EXPECT_EQ(mayEditShortCard(QString::fromLatin1(r.rights)), r.may) << r.rights;
    // One above the highest code, 7. An empty table proposes 1, whereas saveCard gives its first
    // employee 2.
    EXPECT_EQ(proposedCode(*prac), 8);
    DataFolder empty;
    EXPECT_EQ(proposedCode(empty.add("PRAC")), 1);
}

TEST_F(Employment, ShortCardSaveRefusesATakenCode)
{
    ShortCard card;
    card.kod = 3;
    card.nazwisko = QStringLiteral("Zieliński");
    // Typed in small letters on purpose, like the group, to show that the save stores both in
    // capitals.
    card.nazwa = QStringLiteral("zielinski");
    card.grupa = QStringLiteral("ab");
    card.plan = true;
    // The line break has to survive storing and loading.
    card.infDod = QStringLiteral("uwagi\ndwie linie");
    card.nextBad = QDate(2018, 5, 1);
    EXPECT_EQ(saveShortCard(*prac, CardMode::New, card), ShortSaveResult::CodeTaken);
    ASSERT_EQ(port.messages().size(), 1);
    // The message names the holder of code 3, so the user can see who has it.
    EXPECT_TRUE(port.messages().front().contains(QStringLiteral("Adamska")));
    EXPECT_EQ(*prac->recordCount(), 2u);

    // Code 0 is the register's blank record; the other tables keep codes in four digits.
    for (const auto& [mode, code] : {std::pair{CardMode::New, 0}, std::pair{CardMode::New, 10000},
                                     std::pair{CardMode::Correction, 0}}) {
        card.kod = code;
        // Valid codes run from 1 to 9999, and a correction is held to the same lower limit as a
        // new card.
        EXPECT_EQ(saveShortCard(*prac, mode, card), ShortSaveResult::BadCode) << code;
    }
    EXPECT_EQ(*prac->recordCount(), 2u);

    card.kod = 8;
    ASSERT_EQ(saveShortCard(*prac, CardMode::New, card), ShortSaveResult::Saved);
    // The save leaves the cursor on the new record, which loadShortCard then reads.
    const ShortCard stored = loadShortCard(*prac);
    EXPECT_EQ(stored.kod, 8);
    EXPECT_EQ(stored.nazwa, QStringLiteral("ZIELINSKI"));
    EXPECT_EQ(stored.grupa, QStringLiteral("AB"));
    EXPECT_TRUE(stored.plan);
    EXPECT_EQ(stored.infDod, card.infDod);
    EXPECT_EQ(stored.nextBad, card.nextBad);

    // A correction keeps the record; an unticked plan turns "T" blank.
    ShortCard corrected = stored;
    corrected.plan = false;
    corrected.telefon = QStringLiteral("123");
    // The card keeps its own code 8, which must not count as taken by somebody else.
    ASSERT_EQ(saveShortCard(*prac, CardMode::Correction, corrected), ShortSaveResult::Saved);
    EXPECT_EQ(*prac->recordCount(), 3u);
    EXPECT_EQ(trimmedOf(*prac, "PLAN"), QString());
    EXPECT_EQ(trimmedOf(*prac, "TELEFON"), QStringLiteral("123"));

    // Another workstation adding at the same moment: refused, nothing appended.
    HeldElsewhere other(data.file("PRAC.DBF"), HeldElsewhere::Lock::File);
    ASSERT_TRUE(other.holding());
    // Code 9 is free and valid, so the lock is the one thing that can stop this save.
    card.kod = 9;
    EXPECT_EQ(saveShortCard(*prac, CardMode::New, card), ShortSaveResult::Busy);
    EXPECT_EQ(*prac->recordCount(), 3u);
}

TEST_F(Employment, DeleteArchivesNamedAndDeletesBlankRecords)
{
    // This record has a code but no name, which makes it the one to be deleted instead of
    // archived.
    addRecord(*prac, {{"KOD", 9}});
    (void)prac->setOrder(orderKod());
    ASSERT_TRUE(*prac->seek("     7"));
    ASSERT_TRUE(archiveOrDelete(*prac));
    EXPECT_EQ(trimmedOf(*prac, "STAT_ACC"), QStringLiteral("A"));
    EXPECT_EQ(trimmedOf(*prac, "PLAN"), QStringLiteral("N"));
    // A second call on an archived employee takes the archive mark away again, so the function
    // works as a switch.
    ASSERT_TRUE(archiveOrDelete(*prac));
    EXPECT_EQ(trimmedOf(*prac, "STAT_ACC"), QString());

    ASSERT_TRUE(*prac->seek("     9"));
    // Kept now, because the delete moves the cursor off the record.
    const std::uint32_t blank = prac->recno();
    ASSERT_TRUE(archiveOrDelete(*prac));
    // 9 is the highest code, so in code order nothing follows it.
    EXPECT_TRUE(prac->eof()) << "moved past the deleted last record";
    // Deleted records are skipped until this is set; the record is marked, not removed from the
    // file.
    prac->setShowDeleted(true);
    ASSERT_TRUE(prac->go(blank));
    EXPECT_TRUE(prac->deleted());
}

TEST_F(Employment, PickerSearchBySortNameOnly)
{
    (void)prac->setOrder(orderKod());
    ASSERT_TRUE(*prac->seek("     3"));
    // The typed text is trimmed and compared in capitals with the start of the sort name: " now"
    // finds NOWAK.
    EXPECT_TRUE(searchPicker(*prac, QStringLiteral(" now")));
    EXPECT_EQ(numberOf(*prac, "KOD"), 7);
    // Employee 3 exists, but no sort name begins with "3".
    EXPECT_FALSE(searchPicker(*prac, QStringLiteral("3"))) << "codes are not searched";
    EXPECT_EQ(numberOf(*prac, "KOD"), 7) << "the current employee stays";
    EXPECT_EQ(prac->order(), orderNazwa());
    // The second argument "T" turns the post into capitals; an empty one turns it into small
    // letters.
    EXPECT_EQ(positionShown(QStringLiteral("Kierownik"), QStringLiteral("T")), QStringLiteral("KIEROWNIK"));
    EXPECT_EQ(positionShown(QStringLiteral("Kierownik"), QString()), QStringLiteral("kierownik"));
}

} // namespace
