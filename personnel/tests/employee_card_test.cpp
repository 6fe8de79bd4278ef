/*
 * Checks how an employee card is saved into the PRAC table: the code a new record gets, the
 * handling of the bank account, the registration and update stamps, and the refusal while another
 * workstation holds the file. The saving tests open PRAC in a fresh folder, put scripted dialogs
 * in place, call saveCard and then read the fields back through the same cursor, which a
 * successful save leaves on the written record. Time and user are passed in as arguments, so
 * stamps compare exactly. A refused save is checked by its result, its message and an unchanged
 * record count.
 */
#include "personnel/employee_card.h"
#include "personnel/fields.h"
#include "personnel/register.h"
#include "personnel/tests/fixture.h"
#include "shared/lib/dialog_port.h"
#include "testsupport/held_elsewhere.h"

#include <gtest/gtest.h>

using namespace zep;
using namespace zep::personnel;
using zep::personnel::testing::DataFolder;
using zep::personnel::testing::addRecord;

namespace {

// Fixed, in UTC, so that the stamps read back equal this value and the stamps line prints 09:15:30
// whatever the zone of the machine.
const QDateTime kNow(QDate(2017, 3, 10), QTime(9, 15, 30), Qt::UTC);
// Already in the grouped form, two digits and then six groups of four, so the same text serves as
// typed input, stored value and expected output of groupAccount.
const QString kAccount = QStringLiteral("12 3456 7890 1234 5678 9012 3456");

// Fills a new card the way a user would, with boxes keyed by field name. The account is a
// parameter because it decides whether saveCard goes through, asks a question or refuses.
Card typedCard(const QString& surname, const QString& account)
{
    Card card = newCard();
    card.boxes[QStringLiteral("NAZWISKO")] = surname;
    card.boxes[QStringLiteral("NAZWA")] = sortName(surname);
    card.boxes[QStringLiteral("IMIE")] = QStringLiteral("Jan");
    card.boxes[QStringLiteral("KONTO")] = account;
    card.dataUr = QDate(1980, 5, 17);
    card.urzad = 12;
    return card;
}

TEST(EmployeeCard, NewEmployeeCodeFollowsTheHighestCodeAndItsRecordNumber)
{
    struct Case {
        const char* what;
        int records;       // records before the save
        int highRecord;    // the record holding the highest code (0: none)
        int highCode;
        int deleted;       // records deleted (from the first)
        int expected;
    };
    // The expected codes equal one more than the larger of the highest code and the number of the
    // record holding it: 57 in record 60 gives 61, 57 in record 40 gives 58. Where no live record
    // exists, the position after the last record takes that place: an empty table gives 1 + 1 = 2,
    // three deleted records give 4 + 1 = 5.
    const Case cases[] = {
        {"empty table", 0, 0, 0, 0, 2},
        {"code 57 held by record 60", 60, 60, 57, 0, 61},
        {"code 57 held by record 40", 45, 40, 57, 0, 58},
        {"every record deleted", 3, 0, 0, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder data;
        store::Cursor& prac = data.add("PRAC");
        for (int r = 1; r <= c.records; ++r) {
            // The other records share code 1, so the highest code sits in exactly one known
            // record.
            addRecord(prac, {{"KOD", r == c.highRecord ? c.highCode : 1}, {"NAZWA", "X"}});
            if (r <= c.deleted) {
                // The cursor still stands on the record just appended, so this deletes that one.
                ASSERT_TRUE(prac.deleteRecord());
            }
        }
        ScopedScriptedDialogs dialogs;
        Card card = typedCard(QStringLiteral("Żółć"), kAccount);
        ASSERT_EQ(saveCard(prac, CardMode::New, card, QStringLiteral("AB01"), kNow), SaveResult::Saved);
        EXPECT_TRUE(dialogs.messages().isEmpty());
        // saveCard writes the code it took back into the caller's card.
        EXPECT_EQ(card.kod, c.expected);
        // The new record goes to the end even when deleted records exist: after three deleted ones
        // it is record 4.
        ASSERT_EQ(prac.recno(), static_cast<std::uint32_t>(c.records + 1));
        EXPECT_EQ(numberOf(prac, "KOD"), c.expected);
        EXPECT_EQ(trimmedOf(prac, "NAZWA"), QStringLiteral("ZOLC"));
        EXPECT_EQ(trimmedOf(prac, "NAZWISKO"), QStringLiteral("Żółć"));
        EXPECT_EQ(dateTimeOf(prac, "TIME_REJ"), kNow);
        EXPECT_EQ(trimmedOf(prac, "USER_REJ"), QStringLiteral("AB01"));
        EXPECT_FALSE(dateTimeOf(prac, "TIME_UPD").isValid());
        // A new card has no status yet; registering the start of employment sets it.
        EXPECT_EQ(trimmedOf(prac, "STATUS"), QString());
        EXPECT_EQ(trimmedOf(prac, "KONTO"), kAccount);
        EXPECT_EQ(trimmedOf(prac, "KOD_UBEZP"), QStringLiteral("011000"));
        EXPECT_EQ(dateOf(prac, "DATA_UR"), QDate(1980, 5, 17));
        EXPECT_EQ(numberOf(prac, "URZAD"), 12);
    }
}

TEST(EmployeeCard, SortNameIsTheSurnamePlainInCapitals)
{
    EXPECT_EQ(sortName(QStringLiteral("Żółć")), QStringLiteral("ZOLC"));
    // The hyphen of a double surname stays, while Polish letters lose their marks.
    EXPECT_EQ(sortName(QStringLiteral("Kowalska-Łęcka")), QStringLiteral("KOWALSKA-LECKA"));
}

TEST(EmployeeCard, NoCodeAbove9999)
{
    DataFolder data;
    store::Cursor& prac = data.add("PRAC");
    // The next code would be 10000, one digit more than a code may have.
    addRecord(prac, {{"KOD", 9999}, {"NAZWA", "X"}});
    ScopedScriptedDialogs dialogs;
    Card card = typedCard(QStringLiteral("Nowak"), kAccount);
    EXPECT_EQ(saveCard(prac, CardMode::New, card, QStringLiteral("AB01"), kNow), SaveResult::Refused);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().contains(QStringLiteral("9999")));
    // The refusal must not leave a blank record behind.
    EXPECT_EQ(*prac.recordCount(), 1u);
}

TEST(EmployeeCard, AnotherEmployeesAccountIsRefused)
{
    DataFolder data;
    store::Cursor& prac = data.add("PRAC");
    // Employee 7 holds the account that the new card for another person tries to use.
    addRecord(prac, {{"KOD", 7}, {"NAZWA", "KOWALSKI"}, {"KONTO", kAccount.toStdString()}});
    addRecord(prac, {{"KOD", 8}, {"NAZWA", "NOWAK"}});
    (void)prac.setOrder(orderNazwa());

    ScopedScriptedDialogs dialogs;
    Card card = typedCard(QStringLiteral("Nowak"), kAccount);
    EXPECT_EQ(saveCard(prac, CardMode::New, card, QStringLiteral("AB01"), kNow),
              SaveResult::AccountFocus);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("Konto (") + kAccount +
                  QStringLiteral(") ma już pracownik nr: 7, nie można go zapisać ponownie..."));
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Nic z tego..."));
    EXPECT_EQ(dialogs.shown[0].timeoutMs, 4000);
    EXPECT_EQ(*prac.recordCount(), 2u);
    // Looking for the account's holder must not change the sort order the caller had set.
    EXPECT_EQ(prac.order(), orderNazwa());

    // The same account on a correction of the employee who holds it passes.
    (void)prac.setOrder(orderKod());
    // Keys in code order are six characters wide and padded on the left, so 7 is sought as five
    // blanks and a 7.
    ASSERT_TRUE(*prac.seek("     7"));
    // loadCard reads the record the cursor stands on, so the seek has to come first.
    Card own = loadCard(prac);
    own.boxes[QStringLiteral("IMIE")] = QStringLiteral("Adam");
    EXPECT_EQ(saveCard(prac, CardMode::Correction, own, QStringLiteral("CD02"), kNow),
              SaveResult::Saved);
    EXPECT_EQ(trimmedOf(prac, "IMIE"), QStringLiteral("Adam"));
}

TEST(EmployeeCard, CorrectionStampsTheUpdateAndNeverStoresTheStatus)
{
    DataFolder data;
    store::Cursor& prac = data.add("PRAC");
    const QDateTime registered(QDate(2016, 1, 4), QTime(8, 0, 0), Qt::UTC);
    addRecord(prac, {{"KOD", 3}, {"NAZWA", "NOWAK"}, {"STATUS", "AKT"},
                     {"TIME_REJ", toStoreDateTime(registered)}, {"USER_REJ", "AB01"},
                     {"DATA_ZAT", toStoreDate(QDate(2016, 1, 4))}});
    Card card = loadCard(prac);
    EXPECT_EQ(card.box(QStringLiteral("STATUS")), QStringLiteral("AKT"));
    // Without an update stamp the line ends after the registration part, trailing blank included;
    // the check at the end of this test shows both parts.
    EXPECT_EQ(stampsLine(card), QStringLiteral("Zarejestr.2016.01.04 08:00:00 (AB01) "));
    // The typed status differs from the stored "AKT", so a save that wrote this box would show up
    // below.
    card.boxes[QStringLiteral("STATUS")] = QStringLiteral("OLD");
    card.boxes[QStringLiteral("MIASTO")] = QStringLiteral("Łódź");

    ScopedScriptedDialogs dialogs;
    dialogs.answers.push_back(Answer::Yes); // no account: save all the same
    ASSERT_EQ(saveCard(prac, CardMode::Correction, card, QStringLiteral("CD02"), kNow),
              SaveResult::Saved);
    EXPECT_EQ(dialogs.shown.at(0).text,
              QStringLiteral("Czy rzeczywiście chcesz zapisać pracownika bez podania konta bankowego?!"));
    EXPECT_EQ(trimmedOf(prac, "STATUS"), QStringLiteral("AKT"));
    EXPECT_EQ(trimmedOf(prac, "MIASTO"), QStringLiteral("Łódź"));
    // The registration stamp keeps its own time and user although CD02 saves the card.
    EXPECT_EQ(dateTimeOf(prac, "TIME_REJ"), registered);
    EXPECT_EQ(trimmedOf(prac, "USER_REJ"), QStringLiteral("AB01"));
    EXPECT_EQ(dateTimeOf(prac, "TIME_UPD"), kNow);
    EXPECT_EQ(trimmedOf(prac, "USER_UPD"), QStringLiteral("CD02"));
    EXPECT_EQ(dateOf(prac, "DATA_ZAT"), QDate(2016, 1, 4));
    EXPECT_EQ(stampsLine(loadCard(prac)),
              QStringLiteral("Zarejestr.2016.01.04 08:00:00 (AB01) Ost.modyf.2017.03.10 09:15:30 (CD02)"));
}

TEST(EmployeeCard, WithoutAccountOnlyWhenConfirmed)
{
    DataFolder data;
    store::Cursor& prac = data.add("PRAC");
    ScopedScriptedDialogs dialogs;
    dialogs.answers.push_back(Answer::No);
    // An account of blanks counts as no account, so the question is asked.
    Card card = typedCard(QStringLiteral("Nowak"), QStringLiteral("      "));
    EXPECT_EQ(saveCard(prac, CardMode::New, card, QStringLiteral("AB01"), kNow),
              SaveResult::AccountFocus);
    EXPECT_EQ(dialogs.shown.at(0).title, QStringLiteral("Jesteś pewien?"));
    // Answering No sends the user back to the account box with no record appended.
    EXPECT_EQ(*prac.recordCount(), 0u);
}

TEST(EmployeeCard, AccountShownInItsGroups)
{
    EXPECT_EQ(groupAccount(QStringLiteral("12345678901234567890123456")), kAccount);
    // Hyphens and blanks already typed are dropped before the digits are grouped anew.
    EXPECT_EQ(groupAccount(QStringLiteral("12-3456 78901234567890123456")), kAccount);
}

// A workstation that holds the employee table while it takes a new code keeps another one
// from taking a code at the same time: the second is refused and appends nothing.
TEST(EmployeeCard, TwoWorkstationsNeverTakeTheSameCode)
{
    DataFolder data;
    store::Cursor& prac = data.add("PRAC");
    addRecord(prac, {{"KOD", 5}, {"NAZWA", "X"}});
    // Written out first, because the other open below works on the same file.
    ASSERT_TRUE(prac.flush());

    // The other workstation: its own open of the table, holding the file lock.
    zep::testing::HeldElsewhere other(data.file("PRAC.DBF"), zep::testing::HeldElsewhere::Lock::File);
    // Without a lock really held, the refusal below would not be tested.
    ASSERT_TRUE(other.holding());

    ScopedScriptedDialogs dialogs;
    Card card = typedCard(QStringLiteral("Nowak"), kAccount);
    EXPECT_EQ(saveCard(prac, CardMode::New, card, QStringLiteral("AB01"), kNow), SaveResult::Refused);
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(*prac.recordCount(), 1u);

    other.release();

    // Released, the save goes through with the next code.
    dialogs.shown.clear();
    EXPECT_EQ(saveCard(prac, CardMode::New, card, QStringLiteral("AB01"), kNow), SaveResult::Saved);
    // The highest code is 5 in record 1, so the next is 6; the refused attempt used up no code.
    EXPECT_EQ(card.kod, 6);
}

} // namespace
