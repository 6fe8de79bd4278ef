/*
 * Takes payout lists from the choice of paid contracts through registration, deletion and export
 * to a person's card. Each test works on its own fixture with three tables and two persons, and
 * contracts are added through one helper. List numbers come from a counter in LPL.MEM in the
 * fixture's folder, which tests set or spoil beforehand. Questions are answered by a script, so
 * `dialogs.answers` has to be filled before a call that asks.
 */
#include "contracts/um_lists.h"
#include "contracts/umz_params.h"
#include "contracts/umz_records.h"
#include "personnel/fields.h"
#include "personnel/tests/fixture.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/memfile.h"
#include "shared/lib/paths.h"
#include "shared/lib/pubvars.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>

namespace zep::contracts {
namespace {

using personnel::dateOf;
using personnel::numberOf;
using personnel::trimmedOf;
using personnel::testing::addRecord;
using personnel::testing::DataFolder;

// A fixed day in place of the clock, so that the date limits and the year in list numbers give the
// same results on any day.
const QDate kToday(2017, 3, 14);
const QDateTime kNow(kToday, QTime(9, 0));

TEST(ContractLists, NumberTextsLinesAndDates)
{
    // Five digits for the number and the last two of the year.
    EXPECT_EQ(listNumberText(12, QDate(2017, 3, 14)), QStringLiteral("00012-17"));
    EXPECT_EQ(listNumberText(3, QDate(2009, 1, 1)), QStringLiteral("00003-09"));
    // The amount is given in hundredths: 123450 becomes 1234.50. The -5 below checks that the
    // minus sign survives when the whole part is 0.
    EXPECT_EQ(payoutLine({3, 7, 123450}), QByteArray("3\t7\t1234.50\r\n"));
    EXPECT_EQ(payoutLine({12, 10, -5}), QByteArray("12\t10\t-0.05\r\n"));
    // Both ends of the window, from 60 days back to 3 days ahead, with the first day refused
    // beyond each.
    for (auto [days, ok] : {std::pair{-60, true}, {-61, false}, {3, true}, {4, false}, {0, true}})
        EXPECT_EQ(listDateAllowed(kToday.addDays(days), kToday), ok) << days;
    EXPECT_FALSE(listDateAllowed(QDate(), kToday));
}

class ListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points the program's folder at the fixture, so the list counter is read and written
        // there.
        pub().declare(QStringLiteral("sys_dir"), folder.path());
        // The short names sort the other way round from the numbers, 8 before 7, so a result in
        // name order cannot be mistaken for one in number order.
        addRecord(prac, {{"KOD", 7}, {"NAZWA", "ZIELINSKI"}, {"NAZWISKO", "Zieliński"}, {"IMIE", "Adam"}});
        addRecord(prac, {{"KOD", 8}, {"NAZWA", "ADAMSKA"}, {"NAZWISKO", "Adamska"}, {"IMIE", "Ewa"}});
    }
    // A contract of person `kod` in `state`, payout `payout`, paid `paid`, on list `numer`
    // dated `lp` (none when 0).
    std::uint32_t contract(int kod, const char* state, double payout, double paid, int numer = 0,
                           QDate lp = QDate())
    {
        // Each contract is stamped one second after the one before, so no two share a creation
        // time. The new record stays current, and the replaces that follow fill it.
        auto n = numberNewContract(umz, QString(), QStringLiteral("AB01"), kNow.addSecs(++m_seconds));
        // EXPECT, not ASSERT: the ASSERT macros return without a value and cannot be used in a
        // function that gives a result.
        EXPECT_TRUE(n);
        for (auto [f, v] : std::initializer_list<std::pair<const char*, store::Value>>{
                 {"KONTRAHENT", kod}, {"STATUS", state}, {"WYPLATA", payout}, {"ZAPLACONO", paid},
                 {"NUMER", numer}, {"DATA_LP", personnel::toStoreDate(lp)}})
            EXPECT_TRUE(umz.replace(f, v)) << f;
        return umz.recno();
    }
    // Leaves `umz` standing on the record. The tests rely on it when they read NUMER or DATA_LP
    // right after asking for the state.
    QString stateOf(std::uint32_t recno)
    {
        EXPECT_TRUE(umz.go(recno));
        return trimmedOf(umz, "STATUS");
    }

    // Has to be declared before the cursors, which are references obtained from it while the
    // members are initialised in this order.
    DataFolder folder;
    store::Cursor& umz = folder.add("UM_ZLEC");
    store::Cursor& uml = folder.add("UM_LISTY");
    store::Cursor& prac = folder.add("PRAC");
    ScopedScriptedDialogs dialogs;
    int m_seconds = 0;
};

TEST_F(ListsTest, NewListTakesOnlyPaidInFullAndRechecksUnderTheLock)
{
    // Three of the seven qualify: paid7, paid8 and late. The others are paid in part, new,
    // cancelled though fully paid, or already on a list.
    const auto paid7 = contract(7, "Z", 100, 100);
    const auto paid8 = contract(8, "Z", 200, 200);
    const auto part = contract(7, "Z", 300, 150);
    const auto fresh = contract(7, "N", 50, 0);
    const auto cancelled = contract(7, "S", 50, 50);
    const auto listed = contract(8, "L", 70, 70, 3, kToday);
    const auto late = contract(8, "Z", 80, 80);

    std::vector<ContractRow> rows = paidInFull(umz, prac);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].kontrahent, 8); // ADAMSKA before ZIELINSKI, equal keys as met
    EXPECT_EQ(rows[1].recno, late);
    EXPECT_EQ(rows[2].recno, paid7);

    // Meanwhile another workstation lists one of them.
    ASSERT_TRUE(umz.go(late));
    // `rows` was read before this change and still holds the contract as payable, so registerList
    // has to look at the record itself again.
    ASSERT_TRUE(umz.replace("STATUS", store::Value("L")));

    dialogs.answers = {Answer::Yes};
    RegisteredList r = registerList(umz, uml, rows, kToday, kToday, kNow);
    ASSERT_EQ(r.outcome, ListOutcome::Registered);
    EXPECT_EQ(r.numer, 1); // the very first list
    EXPECT_EQ(r.numEwid, 1);
    // The stale row is counted here and also taken out of the caller's `rows`, which goes from
    // three to two.
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(readLplNum(), 1);
    for (auto recno : {paid7, paid8}) {
        EXPECT_EQ(stateOf(recno), kListed);
        EXPECT_DOUBLE_EQ(numberOf(umz, "NUMER"), 1);
        EXPECT_EQ(dateOf(umz, "DATA_LP"), kToday);
    }
    EXPECT_EQ(stateOf(part), kPaid);
    EXPECT_EQ(stateOf(fresh), kNew);
    EXPECT_EQ(stateOf(cancelled), kCancelled);
    EXPECT_EQ(stateOf(listed), kListed);
    // Reads the record stateOf has just moved to: the contract keeps its own list 3.
    EXPECT_DOUBLE_EQ(numberOf(umz, "NUMER"), 3);
    EXPECT_EQ(stateOf(late), kListed);
    // The state L came from the other workstation; number 0 shows that registerList wrote nothing
    // to this contract.
    EXPECT_DOUBLE_EQ(numberOf(umz, "NUMER"), 0);
    ASSERT_TRUE(uml.goTop());
    EXPECT_DOUBLE_EQ(numberOf(uml, "NUMER"), 1);

    // A bad date or a "no" change nothing.
    rows = paidInFull(umz, prac);
    // Every fully paid contract is listed by now, so `rows` is empty and both outcomes come from
    // the date and the answer alone. Four days ahead is one day past the limit.
    EXPECT_EQ(registerList(umz, uml, rows, kToday.addDays(4), kToday, kNow).outcome,
              ListOutcome::BadDate);
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Data listy nie wydaje się być prawidłowa..."));
    dialogs.answers = {Answer::No};
    EXPECT_EQ(registerList(umz, uml, rows, kToday, kToday, kNow).outcome, ListOutcome::Declined);
    EXPECT_DOUBLE_EQ(readLplNum(), 1);
}

TEST_F(ListsTest, ListNumbersAreNeverGivenTwice)
{
    ASSERT_TRUE(saveLplNum(41));
    contract(7, "Z", 100, 100);
    std::vector<ContractRow> rows = paidInFull(umz, prac);
    dialogs.answers = {Answer::Yes};
    // One above the counter saved before, 41.
    EXPECT_EQ(registerList(umz, uml, rows, kToday, kToday, kNow).numer, 42);

    // The list deleted: its contract is paid again without a list, the next list a new number.
    ASSERT_TRUE(uml.goTop());
    dialogs.answers = {Answer::Yes};
    // Deletes the list the cursor stands on, hence the goTop before it.
    ASSERT_TRUE(deleteList(umz, uml));
    EXPECT_EQ(dialogs.shown.back().title, QStringLiteral("2017.03.14          42"));
    ASSERT_TRUE(umz.goTop());
    EXPECT_EQ(trimmedOf(umz, "STATUS"), kPaid);
    EXPECT_DOUBLE_EQ(numberOf(umz, "NUMER"), 0);
    EXPECT_FALSE(dateOf(umz, "DATA_LP").isValid());
    ASSERT_TRUE(uml.goTop());
    // Moving to the top of a table without records succeeds and stands at the end.
    EXPECT_TRUE(uml.eof());

    // A counter lowered in the parameters does not hand out a number again.
    ASSERT_TRUE(saveLplNum(10));
    rows = paidInFull(umz, prac);
    dialogs.answers = {Answer::Yes};
    const RegisteredList again = registerList(umz, uml, rows, kToday, kToday, kNow);
    // Neither a list nor a contract carries 42 any more and the counter says 10, yet the next
    // number is 43, not 11 or 42. `numEwid` runs apart from it and is 1 again.
    EXPECT_EQ(again.numer, 43);
    EXPECT_EQ(again.numEwid, 1);
}

TEST_F(ListsTest, AKeptListNumberOutOfRangeRefusesTheListAndChangesNoContract)
{
    const auto paid = contract(7, "Z", 100, 100);
    const QString lpl = folder.path() + QStringLiteral("/LPL.MEM");
    // The largest int, which cannot be raised by one; two values that are no finite number; one
    // far beyond any integer type; and 999999, whose successor needs seven digits where the entry
    // is six wide.
    for (double bad : {2147483647.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(), 1e300, 999999.0}) {
        QFile f(lpl);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeMem({MemEntry{QStringLiteral("LPL_NUM"), bad, 6, 0}}));
        // Closed before the list is registered, so that the whole entry is on disk when the
        // counter is read.
        f.close();
        std::vector<ContractRow> rows = paidInFull(umz, prac);
        dialogs.answers = {Answer::Yes};
        EXPECT_EQ(registerList(umz, uml, rows, kToday, kToday, kNow).outcome, ListOutcome::Failed) << bad;
        EXPECT_TRUE(dialogs.messages().last().contains(QStringLiteral("LPL.MEM")));
        // The contract staying paid is also what lets the next round of the loop find it again.
        EXPECT_EQ(stateOf(paid), kPaid);
        ASSERT_TRUE(uml.goTop());
        EXPECT_TRUE(uml.eof());
    }
}

TEST_F(ListsTest, ExportSumsAMonthOfEveryYearPerPerson)
{
    // Person 7 gets 1000 + 200 + 34.50 = 1234.50 for March of both years and person 8 gets 10.50.
    // The 99 lies before the period and the 55 has no list date, so neither is in the file.
    contract(7, "L", 1000, 1000, 1, QDate(2016, 3, 10));
    contract(8, "L", 10.5, 10.5, 1, QDate(2016, 3, 10));
    contract(7, "L", 200, 200, 5, QDate(2017, 3, 1));
    contract(7, "Z", 34.5, 34.5, 6, QDate(2017, 3, 9)); // paid again: counts by its list date
    contract(7, "L", 99, 99, 2, QDate(2016, 2, 28)); // before the period
    contract(7, "Z", 55, 55);                         // on no list

    const QString out = folder.path() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(out));
    QString written;
    ASSERT_EQ(exportPayouts(umz, QDate(2016, 3, 1), QDate(2017, 3, 31), out, &written),
              ExportOutcome::Written);
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QFileInfo(written).fileName(), QStringLiteral("YOL_DANE.TXT"));
    // March of both years in one line per person, in the order first met.
    EXPECT_EQ(file.readAll(), QByteArray("3\t7\t1234.50\r\n3\t8\t10.50\r\n"));

    EXPECT_EQ(exportPayouts(umz, QDate(2015, 1, 1), QDate(2015, 12, 31), out), ExportOutcome::Nothing);
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Nie było nic do wygenerowania"));
}

// The folder proposed, c:\dane, is made when first needed; a file that cannot be written
// says why.
TEST_F(ListsTest, ExportMakesTheProposedFolderAndSaysWhyAWriteFails)
{
    contract(7, "L", 1000, 1000, 1, QDate(2016, 3, 10));
    // The root is shared by the whole process, so it is kept here and put back before the test can
    // end early.
    const QString before = drivesRoot();
    setDrivesRoot(folder.path() + QStringLiteral("/drives"));
    QString written;
    EXPECT_EQ(exportPayouts(umz, QDate(2016, 1, 1), QDate(2016, 12, 31), QStringLiteral("c:\\dane"), &written),
              ExportOutcome::Written);
    EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("/drives/c/dane/YOL_DANE.TXT"))) << written.toStdString();

    // A file where the folder should be: the export cannot write and names the file and the reason.
    QFile(folder.path() + QStringLiteral("/drives/c/plik")).open(QIODevice::WriteOnly);
    // c:\plik maps to drives/c/plik under the fixture's folder, which is now an ordinary file, so
    // no file can be created below it.
    EXPECT_EQ(exportPayouts(umz, QDate(2016, 1, 1), QDate(2016, 12, 31), QStringLiteral("c:\\plik")),
              ExportOutcome::Failed);
    setDrivesRoot(before);
    // The ASSERT comes after the root has been put back; had it returned earlier, later tests
    // would run with this test's root.
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back().title, QStringLiteral("Nic z tego..."));
    EXPECT_TRUE(dialogs.shown.back().text.startsWith(QStringLiteral("Nie da rady zapisać pliku ") +
                                                     QDir::toNativeSeparators(folder.path() + "/drives/c/plik/YOL_DANE.TXT") +
                                                     QStringLiteral(": ")))
        << dialogs.shown.back().text.toStdString();
    // At least two characters have to follow the colon and blank, so a message without a reason
    // fails.
    EXPECT_GT(dialogs.shown.back().text.size(), dialogs.shown.back().text.indexOf(QStringLiteral(": ")) + 3);
}

TEST_F(ListsTest, CardTakesListedContractsByListDate)
{
    // Entered before the December contract, so the order checked below comes from the key and not
    // from the order of entry.
    contract(7, "L", 300, 300, 9, QDate(2017, 1, 10)); // paid in December, listed in January
    contract(7, "L", 100, 100, 8, QDate(2016, 12, 20));
    contract(7, "Z", 50, 50);                           // on no list
    contract(8, "L", 70, 70, 9, QDate(2017, 1, 10));

    auto rows = cardContracts(umz, 7, QDate(2016, 1, 1), QDate(2017, 3, 14));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].klucz, QStringLiteral("201612"));
    // The month is padded with a blank to two places. A blank sorts before the digits, so "2017 1"
    // comes before "201710" and the keys stay in order of time as plain text.
    EXPECT_EQ(rows[1].klucz, QStringLiteral("2017 1"));
    // Ends one day before the January list, which leaves the December contract.
    EXPECT_EQ(cardContracts(umz, 7, QDate(2016, 1, 1), QDate(2017, 1, 9)).size(), 1u);
    // A period that ends before it begins gives no rows, and neither does person 0.
    EXPECT_TRUE(cardContracts(umz, 7, QDate(2017, 3, 1), QDate(2017, 1, 1)).empty());
    EXPECT_TRUE(cardContracts(umz, 0, QDate(2000, 1, 1), kToday).empty());
}

} // namespace
} // namespace zep::contracts
